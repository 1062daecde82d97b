# Turns what `tmux capture-pane -p -e -N` prints (UTF-8 text, SGR sequences that assume the
# state of the ones before) into ANSI art for ansilove: every colour change a complete
# sequence, every row placed by its own cursor position, so that a full row does not wrap.
BEGIN { esc = "\033"; fg = 7; bg = 0; bright = 0; blink = 0 }
function sgr() { return esc "[0;" (bright ? "1;" : "") (blink ? "5;" : "") "3" fg ";4" bg "m" }
function apply(params,   n, p, i, v) {
  n = split(params, p, ";")
  if (params == "") { n = 1; p[1] = 0 }
  for (i = 1; i <= n; i++) {
    v = p[i] + 0
    if (v == 0) { fg = 7; bg = 0; bright = 0; blink = 0 }
    else if (v == 1) bright = 1
    else if (v == 22) bright = 0
    else if (v == 5) blink = 1
    else if (v == 25) blink = 0
    else if (v >= 30 && v <= 37) { fg = v - 30; bright = 0 }
    else if (v == 39) { fg = 7; bright = 0 }
    else if (v >= 40 && v <= 47) bg = v - 40
    else if (v == 49) bg = 0
    else if (v >= 90 && v <= 97) { fg = v - 90; bright = 1 }
    else if (v >= 100 && v <= 107) { bg = v - 100; blink = 1 }
    else if ((v == 38 || v == 48) && p[i + 1] == 5) {
      c = p[i + 2] + 0; i += 2
      if (v == 38) { fg = c % 8; bright = c >= 8 } else { bg = c % 8 }
    }
  }
}
{
  out = esc "[" NR ";1H" sgr()
  line = $0
  while ((at = index(line, esc "[")) > 0) {
    out = out substr(line, 1, at - 1)
    line = substr(line, at + 2)
    end = index(line, "m")
    apply(substr(line, 1, end - 1))
    line = substr(line, end + 1)
    out = out sgr()
  }
  printf "%s%s", out, line
}
