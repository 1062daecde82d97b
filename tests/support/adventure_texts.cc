/*
 * Builds the text a session with the door is expected to send, and reads values back out of
 * received text. Small pieces such as Lines, Typed and More are joined into whole screens, and the
 * screens follow one another in the order of a visit: title, forest, cottage, offers, encounter,
 * return. The Enter keys a player types are part of the text, as the line ends they echo. The
 * result is exact to the byte, so colour sequences, form feeds, spacing and spelling all count.
 * Values that vary between runs are passed in, read from the received text or masked.
 */
#include "tests/support/adventure_texts.h"

#include "tests/support/printable.h"

namespace cw::test {

using namespace ansi;

namespace {

// Enter typed at the <More> that ends a screen, and the form feed that clears it.
std::string AfterMore() {
  // The Enter shows as a bare line end, and the form feed comes after it. Text appended to this
  // therefore starts on a cleared screen.
  return More() + Typed("") + "\f\r\n";
}

std::string Caster(bool wizard) {
  return wizard ? "Wizard" : "Witch";
}

// The caster's greeting that opens both potions' offers.
std::string PotionGreeting(bool wizard) {
  // The colours are std::string objects, which is what lets a literal be joined to them with +.
  return "\f\r\n" + (wizard ? kBrightRed : kBrightBlue) + " The " + Caster(wizard) +
         " says to you,\r\n";
}

// The end of an offer: its question when the price can be paid, else the Sorry line.
std::string Question(bool enough, const std::string& sorry, const std::string& question,
                     const std::string& colour, const std::string& letters) {
  // Neither ending includes the player's reply, so a caller adds Typed with the answer, or with
  // nothing for Enter. `question` has to end with its opening bracket, since just the letter and
  // the closing bracket are added here. The Sorry line sets no colour of its own and keeps the one
  // in force.
  if (!enough) return Lines({sorry}) + PressEnter();
  return "\r\n" + colour + question + letters + "Y" + colour + "]es or [" + letters + "N" + colour +
         "]o. ";
}

std::string PotionGiven(bool wizard, const std::string& feeling) {
  // The first line breaks off at "you" and `feeling` completes the sentence on the next, so it has
  // to start with a verb.
  return Lines({" The " + Caster(wizard) + " gives you the Potion and you drink it, you"}) +
         kGreen + Lines({feeling}) + AfterMore();
}

std::string ReturnToTown() {
  return kGreen + Lines({"You return to the 'Other Places' at the edge of Town"}) + More() +
         Typed("") + ReturnToHostText();
}

// The decimal number (with its sign) at the start of `text`.
std::optional<long> LeadingNumber(std::string_view text) {
  // A minus sign counts only as the first character. `first` marks where digits must begin, so
  // "-12 Minutes" gives -12, while "", "-" and "x5" give nothing because no digit was consumed.
  size_t i = text.starts_with('-') ? 1 : 0;
  const size_t first = i;
  long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = value * 10 + (text[i] - '0');
  if (i == first) return std::nullopt;
  // `first` is 1 exactly when a minus sign was skipped.
  return first == 1 ? -value : value;
}

std::optional<int> AsInt(std::optional<long> number) {
  // Passes a missing number on as missing, so a caller can tell it from a shown 0.
  if (!number) return std::nullopt;
  return static_cast<int>(*number);
}

}  // namespace

std::string Lines(std::initializer_list<std::string_view> lines) {
  std::string text;
  // The last line gets its line end too, and an empty entry makes a blank line: {"a", ""} becomes
  // "a", a line end and another line end. No colour is added, so the lines keep the one set before
  // them.
  for (std::string_view line : lines) text.append(line).append("\r\n");
  return text;
}

std::string Typed(std::string_view answer) {
  // The answer as echoed, with the line end of the Enter key; an empty answer is Enter alone.
  return std::string(answer) + "\r\n";
}

std::string More() {
  // No line end follows, as the cursor waits right behind the prompt. The echo of Enter is added
  // by the caller.
  return kWhite + "<More>";
}

std::string PressEnter() {
  // Like More, this stops at the waiting cursor; Refusal adds the Enter itself, while the Sorry
  // ending of an offer leaves it to the caller.
  return kWhite + "Press [" + kBrightGreen + "ENTER" + kWhite + "] to continue...";
}

std::string ReturnToHostText(bool colours) {
  // The line stands between two form feeds, so it has a screen to itself and is cleared again at
  // once. Without colours just the sequence is dropped; the rest is unchanged.
  return "\r\n\f\r\n" + (colours ? kBrightBlue : "") +
         "                      Entering the 'Other Places' Square \r\n\f\r\n";
}

std::string TitleScreen(const TitleShown& shown) {
  // Each colour of this screen passes through here, so one body gives both the coloured and the
  // plain text. A sequence added without it would turn up in the plain one.
  const auto colour = [&](const std::string& sequence) { return shown.colours ? sequence : ""; };
  std::string t = "\f\r\n";
  t += colour(kYellow) + std::string(80, ' ') + "\r\n";  // the frame
  // The form feed clears the row of blanks sent just before, so the title starts on an empty
  // screen.
  t += colour(kGreen) + "\f\r\n";
  t += colour(kBrightGreen) + "Charmwright,\r\n";
  t += colour(kBrightGreen) + "An IGM for:\r\n";
  t += colour(kBrightRed) + "Legend of the Red Dragon\r\n";
  t += "\r\n";
  // `ansiEnabled` picks the wording and `colours` decides on the sequences, so "ANSI ENABLED" can
  // also appear as plain text. The + binds tighter than the ?:, which makes everything up to the
  // colon the first choice.
  t += shown.ansiEnabled ? colour(kBlinkBlue) + "ANSI ENABLED" + colour(kBlack) + "\r\n"
                         : "ANSI DISABLED\r\n";
  t += colour(kYellow) + "Node 1 Active\r\n";
  t += "\r\n";
  // The credits lines are the door's own words.
  t += colour(kBrightBlue) + Lines({"A walk through the misty forest to a cottage of old magic,",
                                    "where strength, gold and charm are for sale at a price,",
                                    "each spell once a visit, for those who dare to ask."});
  t += colour(kBlue) + "This door: " + colour(kCyan) +
       "rebuilt for Linux nodes from its classic design.\r\n";
  t += colour(kBrightMagenta) + "Compiled 11/04/95: Version 1.02a     \r\n";
  t += colour(kGrey) + std::string(72, '+') + "\r\n";
  t += "\r\n";
  t += colour(kGreen) + "       Welcome " + colour(kBrightGreen) + shown.name + "\r\n";
  // The minutes, like the gold, weapon and armour, are inserted as given; the caller supplies them
  // just as they are displayed.
  t += colour(kGreen) + "     Time Left = " + colour(kBrightCyan) + shown.minutes + colour(kGreen) +
       " Minutes\r\n";
  t += colour(kGreen) + "Your Weapon is " + colour(kBrightCyan) + shown.weapon + "\r\n";
  t += colour(kGreen) + "     Your Gold = " + colour(kBrightCyan) + shown.gold + "\r\n";
  t += colour(kGreen) + "Your Armour is " + colour(kBrightCyan) + shown.armour + "\r\n";
  t += "\r\n";
  t += colour(kGreen) + "[" + colour(kBrightGreen) + "E" + colour(kGreen) + "]" + colour(kBrown) +
       "nter the Misty Forest! " + colour(kBlue) + "[" + colour(kMagenta) + "T" + colour(kBlue) +
       "]" + colour(kBrightBlue) + "odays Happenings\r\n";
  // A colour is sent again even where it is already in force, as green is twice in a row after the
  // bracket. The repeats cannot be seen but belong to the compared bytes.
  t += colour(kGreen) + "[" + colour(kBrightGreen) + "Y" + colour(kGreen) + "]" + colour(kGreen) +
       "our Stats. " + colour(kGreen) + "[" + colour(kMagenta) + "R" + colour(kGreen) + "]" +
       colour(kGreen) + "eturn to the 'Other Place'\r\n";
  // Ends at the prompt without a line end; the player's command is echoed right behind it.
  t += colour(kGreen) + "Your command, " + colour(kMagenta) + shown.name + "  > ";
  return t;
}

std::string ForestWalk(bool wizard) {
  // Four screens, each closed by AfterMore, so the text already includes four Enters. `wizard`
  // alters the second and the fourth; the other two are the same for both casters.
  std::string t = "\f\r\n";
  t += kGreen + Lines({" Your standing at the edge of a dense forest shrouded",
                       "in a dark dense fog, blocking all light from the day,",
                       "whose trees are covered in thick slimy moss.",
                       " The floor of the forest is covered in layers of decayed",
                       "foliage piled up for eons of time, there is a rancid smell",
                       "of decay everywhere.", ""});
  t += AfterMore();
  t += kBlue + Lines({" Faintly off in the distance, deep inside the forest you",
                      wizard ? "here a whisper of chanting, deep and mellow as a gentle wind,"
                             : "here a whisper of singing, sweet and soft as a gentle breeze,",
                      "and even though the forest has a frightful aura, you decide",
                      "to venture towards the faint voice deep in the forest.", ""});
  t += AfterMore();
  t += kBrown +
       Lines({" You are compelled to move forward, even though the dense fog",
              "makes it hard to breath. Soon you begin to make out a small",
              "cottage, build from stones, with a thatch roof, with smoke drifting",
              "from the chimney. It appears as the voice is coming from within", "the cottage.",
              "Before you reach the door the voice calls to you, telling you to enter.", ""});
  t += AfterMore();
  t += kCyan + Lines({"You open the door...., and standing in front of the"});
  // The wizard's two lines each get their own cyan, the witch's two share one. Both look alike on
  // screen, but the bytes differ, so the branches cannot be merged.
  if (wizard) {
    t += kCyan + Lines({"fireplace stands a strong handsome man with white hair."});
    t += kCyan + Lines({"He bids you to enter and close the door.", ""});
  } else {
    t += kCyan + Lines({"fireplace stands a beautiful woman with long black hair.",
                        "She bids you to enter and close the door.", ""});
  }
  return t + AfterMore();
}

std::string CottageArrival(bool wizard) {
  // The second bright green changes nothing on screen, yet it is sent and has to stay for an exact
  // match.
  return kBrightGreen + Lines({"A blazing fire warms you in this fragrant cottage."}) +
         kBrightGreen +
         Lines({"You notice herbs and potions everywhere",
                "The " + Caster(wizard) + " eyes you, I have heard yer name before"});
}

std::string CottageMenu(const std::string& name, const std::string& minutes) {
  // ShownMinutes and MaskMinutes find the minutes by "Your choice, " and by the bracket followed
  // by grey. A change to that part of the prompt has to be made in them as well.
  return kBrightGreen + Lines({name + ", what is it you seek.?", ""}) + kGreen + "Spell for [" +
         kMagenta + "S" + kGreen + "]trenght, [" + kMagenta + "G" + kGreen + "]old, [" + kMagenta +
         "C" + kGreen + "]harm\r\n" + kGreen + "[" + kMagenta + "N" + kGreen + "]ever Mind!, [" +
         kMagenta + "Y" + kGreen + "]our Stats.\r\n" + kGreen + "Your choice, " + name + " [" +
         kGrey + minutes + kGreen + "]: ";
}

std::string StrengthOffer(bool wizard, int charm) {
  // The price is 2 points and may take the last of them: a charm of 2 gets the question, a charm
  // of 1 the Sorry line. `charm` is the value before paying.
  return PotionGreeting(wizard) + kBrightCyan +
         Lines({"So you want a spell performed to give you added strength in battle.",
                "It is a good choice, but it will cost you some of your charm"}) +
         (wizard ? kBlue + Lines({"so i may stay strong and appealing."})
                 : kBrightRed + Lines({"so i may stay sweet and lusty."})) +
         kGreen +
         Lines({"I see you have " + std::to_string(charm) + " points of charm. ",
                "For this spell it will drain you of 2 points."}) +
         Question(charm >= 2, " Sorry for this spell you do not have enough charm.",
                  " Do you want the Spell, [", kGreen, kBrightGreen);
}

std::string RitualOffer(bool wizard, int strength) {
  // No colour of its own: the offer keeps the colour set last.
  return "\f\r\n" +
         Lines({" The " + Caster(wizard) + " says to you,",
                "So you want a spell performed to gain more Gold to help you win",
                "the battle. A good choice, but it will cost you some of your strength",
                wizard ? "so i may stay potent and sensual." : "so i may stay young and vibrant.",
                "I see you have " + std::to_string(strength) + " points of strength.",
                "For this Ritual it will drain you of 20 points."}) +
         Question(strength >= 20, " Sorry for this Ritual you do not have enough Strength.",
                  "Do you want the Ritual, [", kCyan, kBrightCyan);
}

std::string CharmOffer(bool wizard, int gold) {
  // Built like the offer for strength, with other words and a price of 20 pieces: 20 in hand gets
  // the question, 19 the Sorry line.
  return PotionGreeting(wizard) + kBrightCyan +
         Lines({"So you want a spell performed to give you added charm to sway the.",
                "opposite sex, it is a good choice, but it will cost you some of your Gold"}) +
         (wizard ? kBlue + Lines({"so i may buy the tools i need."})
                 : kBrightRed + Lines({"so i may buy the female things i need."})) +
         kGreen +
         Lines({"I see you have " + std::to_string(gold) + " pieces of Gold. ",
                "For this spell it will cost you of 20 pieces of Gold."}) +
         Question(gold >= 20, " Sorry for this spell you do not have enough Gold.",
                  " Do you want the Spell, [", kGreen, kBrightGreen);
}

std::string StrengthPotion(bool wizard, int newStrength) {
  // `newStrength` is the total after the potion, not the gain. The amount is random, so a test can
  // take it from the received text with ShownStrength, which searches for the "increased to "
  // written here.
  return "\f\r\n" + kGreen +
         Lines({" Very well... but remember the amount of strength",
                "is at best a random amount, based on whats in your heart.",
                " I mix this Red and Blue elixir, and in goes the moss from an",
                "Oak tree. As my will so mote it be.!",
                "As the elixir boils you feel a little less charming",
                "and you realize the room grows a little dimmer."}) +
         PotionGiven(wizard, "feel warm and excited.") + kBrightMagenta +
         Lines({"You Feel Stronger and your Strength has been.",
                "increased to " + std::to_string(newStrength)}) +
         AfterMore();
}

std::string RitualPerformed(bool wizard, int gain) {
  // Unlike the potions, `gain` is the amount found and not the new total. The line about looking
  // in the cauldron has no line end, so the <More> stands on the same line, and the amount appears
  // after the Enter.
  return "\f\r\n" + kGreen +
         Lines({" Very well... but remember the amount of Gold",
                "is at best a random amount, based on whats in your heart.", ""}) +
         kRed +
         Lines({"Round times three i spin thee, in the cauldron of despair",
                "i place this lead of earthly ware.!",
                "The cauldron boils of mystic lair and gives off",
                "a stench of burning hair. Round and round three times three."}) +
         kCyan + Lines({"In the cauldron let us see....", ""}) + kBrightBlue +
         Lines({"You suddenly feel weaker and lean against the cauldron"}) +
         "You look in the cauldron and find...." + More() + Typed("") + kYellow +
         Lines({std::to_string(gain) + " pieces of Gold."}) + kBrightGreen + "The " +
         Caster(wizard) + " gives you the Gold " + Lines({"and you are excited."}) + AfterMore();
}

std::string CharmPotion(bool wizard, int newCharm) {
  // `newCharm` is the total after the potion. The words "increased to " appear here as they do in
  // StrengthPotion, which matters to a search for the first of them.
  return "\f\r\n" + kGreen +
         Lines({" Very well... but remember the amount of charm",
                "is at best a random amount, based on whats in your heart.",
                " I mix this Green and Brown elixir, and in goes the root from an",
                "Oak tree. As my will so mote it be.!", "As the brew boils you pay the Gold",
                "and you realize your pockets are lighter."}) +
         PotionGiven(wizard, "feel sweet and excited.") + kBrightMagenta +
         Lines({"You Feel very Charming and ready to help any one.",
                "Your Charm increased to " + std::to_string(newCharm)}) +
         AfterMore();
}

std::string Refusal(const std::string& name, bool ritual) {
  // Complete with the Enter and the form feed after it, so the next screen's text can follow
  // directly.
  return "\f\r\n" + (ritual ? kRed : kMagenta) +
         Lines({"That is not a wise choice " + name + ".",
                ritual ? "Trying that Ritual more than once a day could kill you."
                       : "Trying that potion more than once a day could kill you."}) +
         kGreen + Lines({"Please try another...", ""}) + PressEnter() + Typed("") + "\f\r\n";
}

std::string EncounterQuestion(bool wizard) {
  return Lines({"", "You are so excited that you eye the",
                wizard ? " Wizard as a fine bodied male he is"
                       : " Witch as a sexy full bodied female she is",
                "and ponder your luck for a night of Love.", ""}) +
         EncounterPrompt(wizard);
}

std::string EncounterPrompt(bool wizard) {
  // The wizard's prompt has "[No]" and the witch's "[N]o", so the two are written out and not made
  // from one pattern.
  return wizard ? "Grab the Wizard and head upstairs.? [Y]es or [No] "
                : "Grab the Witch and head upstairs.? [Y]es or [N]o ";
}

std::string Pass(bool wizard, bool lucky) {
  // Breaks off after "he " or "she "; the outcome supplies the verb. Both outcomes stop at <More>
  // without its Enter, which NightEnding brings as its first piece.
  const std::string grab = wizard ? "You grab the Wizard and plant a wet kiss on his lips, he "
                                  : "You grab the Witch and plant a sweet kiss on her lips, she ";
  if (lucky) {
    return Lines({grab + "smiles", "and up the stairs you both head off to.",
                  "Later that night you dream you are caried to the edge of the forest",
                  "by Faires of the Night."}) +
           More();
  }
  // The backquote is an ordinary character here.
  return Lines({grab + "frounds",
                "and says..`How dare you be so forward, and waves " +
                    std::string(wizard ? "his" : "her") + " hands, mudders",
                "a few magical words and you black out."}) +
         More();
}

std::string NightEnding(bool lucky) {
  // Begins with the Enter for the <More> that ends Pass. `lucky` has to be the same in both calls,
  // or the night and the change of 2 points in charm contradict each other.
  return Typed("") +
         Lines({"You awake the next morning to find yourself at",
                "the edge of the town near the 'Other Places' and find that your",
                lucky ? "charm has gone up 2 Points" : "charm has gone down 2 Points", ""}) +
         ReturnToTown();
}

std::string Declined() {
  // Begins after the player's answer, which the caller adds, and runs through to the return to the
  // host.
  return "\f\r\n" + kMagenta + Lines({"Maybe you should have tried your luck."}) +
         Lines({" Very well... you may return to the Towns Other Places",
                "and take my protection with you.", ""}) +
         ReturnToTown();
}

std::string LeaveCottage() {
  // Ends with the same steps as ReturnToTown, but that function makes the line about the return
  // green and here it is bright cyan, so they are spelled out.
  return "\f\r\n" +
         Lines({"Very well... but remember the forest is a dark place to travel with ",
                "out my protection. You turn and open the door, exit and close the door.", ""}) +
         kBrightBlue +
         Lines({"As you travel down the shrouded path through the forest,",
                "the trees as whispering to you to hasten you steps,",
                "as you exit the forest you here a maniacal laugh",
                "coming from the direction of the cottage, and you can",
                "only wonder what it was for."}) +
         kBrightCyan + Lines({"You return to the 'Other Places' at the edge of Town"}) + More() +
         Typed("") + ReturnToHostText();
}

std::string NewsEntry(const std::string& name) {
  // Colours in the news are written as a backquote and a character, not as escape sequences, so
  // this text has none of the `ansi` constants.
  return std::string(21, ' ') + "`0" + name + " `2entered `3Charmwright `2today.\r\n" +
         std::string(32, ' ') + "`2-`0=`2-`0=`2-`0=`2-\r\n";
}

std::optional<long> NumberAfter(std::string_view text, std::string_view marker) {
  // Takes the first place where `marker` occurs. The number must follow it at once: "increased to
  // 57" with the marker "increased to " gives 57, but a blank or a colour sequence in between
  // gives nothing, as does a missing marker.
  const size_t at = text.find(marker);
  if (at == std::string_view::npos) return std::nullopt;
  return LeadingNumber(text.substr(at + marker.size()));
}

std::optional<int> ShownStrength(std::string_view received) {
  // CharmPotion writes the same marker, so text that also holds a charm potion must have the
  // strength potion first.
  return AsInt(NumberAfter(received, "increased to "));
}

std::optional<int> ShownMinutes(std::string_view received) {
  // Received text can hold several menus, so the search starts at the last prompt to get the
  // latest minutes. The name stands between the prompt's words and the bracket, which is why a
  // second search is needed.
  const size_t prompt = received.rfind("Your choice, ");
  if (prompt == std::string_view::npos) return std::nullopt;
  return AsInt(NumberAfter(received.substr(prompt), "[" + kGrey));
}

std::string MaskMinutes(std::string text) {
  // Lets menus taken at different moments compare equal: " [", grey and "119" becomes " [", grey
  // and "#". It works on its own copy, so the caller's text is unchanged.
  const std::string before = " [" + kGrey;
  // Going on from at + 1 is valid after the replacement, because the text up to the digits has not
  // moved.
  for (size_t at = text.find(before); at != std::string::npos; at = text.find(before, at + 1)) {
    const size_t digits = at + before.size();
    // The minus sign is accepted so that a negative time is masked whole. If the digits run to the
    // end of the text, the rest is replaced; if there are none, "#" is inserted.
    const size_t end = text.find_first_not_of("-0123456789", digits);
    text.replace(digits, (end == std::string::npos ? text.size() : end) - digits, "#");
  }
  return text;
}

::testing::AssertionResult OnlyColourSequences(std::string_view text) {
  // The complete list of accepted sequences: a colour added to `ansi` and sent by the door has to
  // be added here too, or its text fails.
  const std::string* const colours[] = {&kBlinkBlue,     &kBlue,        &kGreen,      &kCyan,
                                        &kRed,           &kMagenta,     &kBrown,      &kGrey,
                                        &kBrightBlue,    &kBrightGreen, &kBrightCyan, &kBrightRed,
                                        &kBrightMagenta, &kYellow,      &kWhite,      &kBlack};
  // Looks at each escape byte in turn and asks whether a listed sequence starts there. Text
  // without an escape byte passes, empty text included.
  for (size_t at = text.find('\x1b'); at != std::string_view::npos;
       at = text.find('\x1b', at + 1)) {
    bool known = false;
    for (const std::string* colour : colours) known = known || text.substr(at).starts_with(*colour);
    if (!known) {
      // The offset and up to 12 bytes from it go into the message, made readable by Printable;
      // near the end of the text substr simply returns fewer.
      return ::testing::AssertionFailure() << "an unknown sequence at byte " << at << ": \""
                                           << Printable(text.substr(at, 12)) << "\"";
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace cw::test
