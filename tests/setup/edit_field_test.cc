/*
 * Drives the editing of the form's four fields with queued keys and reads the result from the
 * form's state and from the scripted screen. An edit starts with Enter on an item, takes the
 * characters that fit it, and ends with a second Enter, which checks the length and moves the
 * highlight on. Leaving the host directory also reads that directory's menu file, which decides
 * whether item 6 offers to install or uninstall; a missing file resets the form to its defaults.
 */
#include "setup/edit_field.h"

#include <gtest/gtest.h>

#include "tests/setup/setup_fixture.h"

namespace cw::test {
namespace {

class EditFieldTest : public SetupTest {
 protected:
  // Leaving item 2 reads this file, so without it an edit there would end in the missing-directory
  // notice. Its one line does not name the module.
  EditFieldTest() { Put("/c/LORD/3RDMENU.TXT", "`2(`0A`2) `2Another place\r\n"); }

  // Enter on item `number` of a fresh form, then `keys`.
  void EditItem(int number, const std::vector<std::string>& keys) {
    // The highlight starts on item 1, so item 3 needs two Down presses; on a form that has already
    // moved, the count would land elsewhere.
    Down(number - 1);
    Keys({kEnter});
    for (const std::string& key : keys) p.QueueKey(key);
  }
};

TEST_F(EditFieldTest, EachItemTakesItsOwnCharacters) {
  const struct {
    int item;
    // A key is a string, since a special key can arrive as a zero byte and a second byte. The
    // length 2 in the constructor keeps both; a plain literal would end at the zero.
    std::vector<std::string> accepted, refused;
  } cases[] = {
      {1, {"0", "5", "9"}, {"a", "A", "H", "h", ":", "\\", "-", kDown, std::string("\0;", 2)}},
      {2, {"0", "9", "A", "Z", ":", "\\"}, {"a", "z", "h", "/", "-", ".", kDown, kUp}},
      {3, {"A", "Z", ":", "\\"}, {"0", "2", "9", "a", "/", kDown, kUp}},
      // The Up arrow's scan code is the letter H: it is still no character to type.
      {4, {"H", "h", "1", "0"}, {"a", "A", ":", kUp, kDown, std::string("\0;", 2)}},
  };
  for (const auto& c : cases) {
    for (const std::string& key : c.accepted)
      EXPECT_TRUE(KeyFitsItem(c.item, key)) << c.item << " " << key;
    for (const std::string& key : c.refused)
      EXPECT_FALSE(KeyFitsItem(c.item, key)) << c.item << " " << key;
    // The space is taken apart from the item's test.
    EXPECT_FALSE(KeyFitsItem(c.item, " "));
  }
}

TEST_F(EditFieldTest, TypedKeysMakeTheValueAndEnterMovesOn) {
  const struct {
    int item;
    std::vector<std::string> keys;
    // What the item holds after Enter. With nothing typed the old 1 stays, even after a Backspace;
    // after 3 and Backspace it is empty, because the 3 had already replaced the 1. A refused key
    // counts as not typed.
    std::string value;
    int next;
  } cases[] = {
      {1, {"1", "2", kEnter}, "12", 2},
      {1, {kEnter}, "1", 2},
      {1, {"a", kEnter}, "1", 2},
      {1, {" ", "5", kEnter}, " 5", 2},
      {1, {"7", kBackspace, "8", kEnter}, "8", 2},
      {1, {kBackspace, kEnter}, "1", 2},
      {1, {"3", kBackspace, kEnter}, "", 2},
      {3,
       {"C", ":", "\\", "L", "O", "R", "D", "\\", "I", "G", "M", "2", "\\", kEnter},
       "C:\\LORD\\IGM\\",
       4},
      {3, {"D", ":", " ", kEnter}, "D: ", 4},
      {3, {kEnter}, "C:\\LORD\\IGM\\", 4},
      {4, {"h", "H", kEnter}, "hH", 5},
      {4, {kUp, "3", kEnter}, "3", 5},
      {4, {" ", " ", " ", " ", kEnter}, "    ", 5},
  };
  for (const auto& c : cases) {
    SetupRun run;
    ScriptedPlatform& platform = run.p;
    SetupContext& context = run.ctx;
    for (int i = 1; i < c.item; ++i) platform.QueueKey(kDown);
    platform.QueueKey(kEnter);
    for (const std::string& key : c.keys) platform.QueueKey(key);
    // No Esc is queued, so the form asks for another key after the last one and the script ends
    // the run by throwing; the state then stands as it was at that wait.
    EXPECT_THROW(RunSetupForm(context), ScriptExhausted);
    EXPECT_EQ(Item(context.state, c.item).value, c.value) << c.item;
    EXPECT_EQ(context.state.CurrentItem, c.next) << c.item;
    EXPECT_FALSE(platform.screen().CursorVisible());
    // The form is drawn again with the new value.
    EXPECT_EQ(platform.screen().RowText(8 + c.item).substr(39, c.value.size()), c.value);
  }
}

TEST_F(EditFieldTest, AnOverlongNodeNumberIsBlankedAndTypedAgain) {
  // Length is checked on Enter, not while typing: all 13 digits are taken, then refused because
  // the node number holds 2. Blanks cover columns 40 to 51 and the last digit is left in column
  // 52.
  EditItem(1, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "1", "2", "3", kEnter});
  RunUntilWaiting();
  // Twelve blanks from column 40; the thirteenth digit stays until the form is drawn again.
  EXPECT_EQ(TextAt(9, 40, 13), std::string(12, ' ') + "3");
  EXPECT_EQ(Item(state, 1).value, "");
  EXPECT_EQ(state.CurrentItem, 1);
  EXPECT_EQ(p.screen().CursorRow(), 9);
  EXPECT_EQ(p.screen().CursorCol(), 40);
  EXPECT_TRUE(p.screen().CursorVisible());
  EXPECT_EQ(p.screen().CursorStartLine(), 1);
}

TEST_F(EditFieldTest, EnterAfterTheRestartLeavesTheNodeNumberEmpty) {
  // The overlong entry has already emptied the item, so the second Enter accepts an empty value
  // instead of bringing back the 1.
  EditItem(1, {"1", "2", "3", kEnter, kEnter});
  RunUntilWaiting();
  EXPECT_EQ(Item(state, 1).value, "");
  EXPECT_EQ(state.CurrentItem, 2);
  EXPECT_EQ(TextAt(9, 12, 31), "Node number................." + std::string(3, ' '));
}

TEST_F(EditFieldTest, AnOverlongDirectoryIsBlankedWith24Blanks) {
  // 21 letters are one more than the directory field holds, and the 24 blanks cover all of them.
  std::vector<std::string> keys(21, "A");
  keys.push_back(kEnter);
  EditItem(3, keys);
  RunUntilWaiting();
  EXPECT_EQ(TextAt(11, 40, 24), std::string(24, ' '));
  EXPECT_EQ(Item(state, 3).value, "");
  EXPECT_EQ(state.CurrentItem, 3);
}

TEST_F(EditFieldTest, BackspaceRubsOutTheLastTypedCharacter) {
  EditItem(4, {"1", "2", kBackspace});
  RunUntilWaiting();
  EXPECT_EQ(TextAt(12, 40, 2), "1 ");
  EXPECT_EQ(p.screen().CursorCol(), 41);
  // The state follows each key as it is typed, before any Enter.
  EXPECT_EQ(Item(state, 4).value, "1");

  // With nothing typed it does nothing, though the old value is still shown.
  SetupRun run;
  ScriptedPlatform& platform = run.p;
  SetupContext& context = run.ctx;
  for (const std::string& key : {kDown, kDown, kEnter, kBackspace}) platform.QueueKey(key);
  EXPECT_THROW(RunSetupForm(context), ScriptExhausted);
  EXPECT_EQ(platform.screen().RowText(11).substr(39, 12), "C:\\LORD\\IGM\\");
  EXPECT_EQ(platform.screen().CursorCol(), 40);
  EXPECT_EQ(Item(context.state, 3).value, "C:\\LORD\\IGM\\");
}

TEST_F(EditFieldTest, BackspaceFollowsAnEntryThatRanPastColumn80) {
  // 41 letters fill columns 40-80 of row 11, the 42nd goes on to row 12.
  std::vector<std::string> keys(42, "A");
  keys.insert(keys.end(), {kBackspace, kBackspace, kBackspace});
  EditItem(3, keys);
  RunUntilWaiting();
  // 42 letters less three rub-outs leave 39, in columns 40 to 78, with the cursor on 79. The first
  // rub-out has to step back from row 12 to column 80 of row 11 or beyond the line break the
  // cursor would stay behind.
  EXPECT_EQ(Item(state, 3).value, std::string(39, 'A'));
  EXPECT_EQ(TextAt(11, 40, 41), std::string(39, 'A') + "  ");
  EXPECT_EQ(TextAt(12, 1, 1), " ");
  EXPECT_EQ(p.screen().CursorRow(), 11);
  EXPECT_EQ(p.screen().CursorCol(), 79);
}

TEST_F(EditFieldTest, TheFirstTypedKeyReplacesTheWholeValue) {
  EditItem(3, {"D"});
  RunUntilWaiting();
  EXPECT_EQ(Item(state, 3).value, "D");
  // The rest of the old value shows behind the cursor until the form is drawn again.
  EXPECT_EQ(TextAt(11, 40, 12), "D:\\LORD\\IGM\\");
}

TEST_F(EditFieldTest, TheHostCheckPicksItem6WhenTheMenuListsTheModule) {
  const struct {
    std::string menu;
    bool listed;
  } cases[] = {
      {"`2(`0A`2) `2Another place\r\n`2(`01`2) `2Charm`0wright!\r\n", true},
      {"wright", true},
      {"`2(`0A`2) `2Another place\r\n`2(`0B`2) `2Wright brothers\r\n", false},
      {"", false},
      // The marker is looked for in every byte of a line, past what the check keeps of it.
      {std::string(kSetupLineLimit + 10, ' ') + "wright\r\n", true},
      {std::string(kSetupLineLimit - 3, ' ') + "wri\r\nght\r\n", false},
  };
  for (const auto& c : cases) {
    SetupRun run;
    ScriptedPlatform& platform = run.p;
    platform.memory().PutFile("/c/LORD/3RDMENU.TXT", c.menu);
    SetupContext& context = run.ctx;
    for (const std::string& key : {kDown, kEnter, kEnter}) platform.QueueKey(key);
    EXPECT_THROW(RunSetupForm(context), ScriptExhausted);
    EXPECT_EQ(context.state.ModuleInstalled, c.listed) << c.menu.substr(0, 70);
    // A finding sends the highlight to item 6; otherwise it goes on to item 3, the next one.
    EXPECT_EQ(context.state.CurrentItem, c.listed ? 6 : 3) << c.menu.substr(0, 70);
    // The shorter label is padded to the 21 characters of the longer one, so a redraw leaves no
    // rest of it on the screen.
    EXPECT_EQ(platform.screen().RowText(14).substr(11, 21),
              c.listed ? "Uninstall Charmwright" : "Install Charmwright  ");
  }
}

TEST_F(EditFieldTest, ACheckThatFindsNoLineClearsTheEarlierFinding) {
  Put("/c/LORD/3RDMENU.TXT", "`2(`01`2) `2Charm`0wright!\r\n");
  Put("/c/BBS/3RDMENU.TXT", "`2(`0A`2) `2Another place\r\n");
  Keys({kDown, kEnter, kEnter});  // finds the module
  // The finding left the highlight on item 6, so four Up presses lead back to item 2.
  Keys({kUp, kUp, kUp, kUp, kEnter, "C", ":", "\\", "B", "B", "S", "\\", kEnter});  // finds none
  RunUntilWaiting();
  EXPECT_FALSE(state.ModuleInstalled);
  EXPECT_EQ(state.CurrentItem, 3);
  EXPECT_EQ(TextAt(14, 12, 19), "Install Charmwright");
}

TEST_F(EditFieldTest, TheHostCheckTrimsTheDirectoryAndAddsNoBackslash) {
  // C:\LORD without its backslash names the file C:\LORD3RDMENU.TXT.
  Put("/c/LORD3RDMENU.TXT", "`2(`01`2) `2Charm`0wright!\r\n");
  EditItem(2, {"C", ":", "\\", "L", "O", "R", "D", " ", kEnter});
  RunUntilWaiting();
  EXPECT_EQ(Item(state, 2).value, "C:\\LORD ");
  EXPECT_TRUE(state.ModuleInstalled);
  EXPECT_EQ(state.CurrentItem, 6);
}

TEST_F(EditFieldTest, AMissingMenuFileShowsTheNoticeAndStartsOver) {
  // The state is moved off its defaults first, so that the reset done by the failed check can be
  // seen.
  state.CurrentItem = 2;
  Item(state, 1).value = "5";
  Item(state, 2).value = "C:\\LORD";
  state.ConfigSaved = true;
  state.ModuleInstalled = true;
  p.screen().SetCursorVisible(true);
  EXPECT_FALSE(CheckHostMenu(ctx));

  EXPECT_EQ(TextAt(21, 17, 37), "The Directory C:\\LORD does not exist.");
  EXPECT_EQ(At(21, 17).fg, 12);
  EXPECT_FALSE(p.screen().CursorVisible());
  EXPECT_EQ(p.tones().size(), 501u);
  EXPECT_EQ(p.sleeps(), std::vector<double>{2});
  EXPECT_EQ(Item(state, 1).value, "1");
  EXPECT_EQ(Item(state, 2).value, "C:\\LORD\\");
  EXPECT_EQ(state.CurrentItem, 1);
  EXPECT_FALSE(state.ConfigSaved);
  EXPECT_FALSE(state.ModuleInstalled);
  // The true cause for standard error; a check is no save, install or uninstall.
  EXPECT_EQ(state.FailureReports,
            std::vector<std::string>{"cwsetup: cannot read the LORD directory's menu "
                                     "\"C:\\LORD3RDMENU.TXT\" (/c/LORD3RDMENU.TXT): File not found "
                                     "(error 53): No such file or directory"});
  EXPECT_FALSE(state.LastActionFailed);
}

TEST_F(EditFieldTest, AFailedCheckThroughTheFormDiscardsEveryChange) {
  p.memory().RemoveHostFile("/c/LORD/3RDMENU.TXT");
  SaveAndActOnItem6();          // saved, then install (config saved): the files are created
  Keys({kEnter, "4", kEnter});  // item 1 becomes 4, the highlight moves to item 2
  Keys({kEnter, "X", ":", "\\", kEnter});
  RunUntilWaiting();
  EXPECT_EQ(Item(state, 1).value, "1");
  EXPECT_EQ(Item(state, 2).value, "C:\\LORD\\");
  EXPECT_EQ(state.CurrentItem, 1);
  EXPECT_FALSE(state.ConfigSaved);
  EXPECT_FALSE(p.screen().CursorVisible());
  EXPECT_EQ(Row(21), std::string(80, ' '));
  EXPECT_EQ(TextAt(9, 12, 29), "Node number.................1");
}

TEST_F(EditFieldTest, TheMenuLinesArePrintedAtTheCursor) {
  Put("/c/LORD/3RDMENU.TXT", "first\r\nsecond\r\n");
  p.screen().Locate(10, 48);
  // True means that the menu could be read, not that it lists the module: neither line here names
  // it. Printing starts at row 10, column 48, and each line end moves to column 1 of the next row,
  // which leaves the cursor on row 12.
  EXPECT_TRUE(CheckHostMenu(ctx));
  EXPECT_EQ(TextAt(10, 48, 5), "first");
  EXPECT_EQ(TextAt(11, 1, 6), "second");
  EXPECT_EQ(p.screen().CursorRow(), 12);
}

}  // namespace
}  // namespace cw::test
