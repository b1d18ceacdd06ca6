/*
 * Copies the machine's text screen, cell by cell and with its cursor, into a ScreenImage that can
 * be used apart from the machine, and turns such an image into UTF-8 text.
 */
#include "simpc/screen_image.h"

#include "platform/sim/machine.h"
#include "platform/sim/screen.h"

namespace simpc {

ScreenImage CaptureScreen(sim::Machine& m) {
  const sim::TextScreen& s = m.screen();
  ScreenImage image(s.ScreenRows());
  for (int y = 1; y <= image.rows; ++y)
    for (int x = 1; x <= ScreenImage::kCols; ++x) {
      sim::TextScreen::Cell c = s.At(x, y);
      image.At(x, y) = {c.ch, c.attr};
    }
  image.cursorX = s.CursorX();
  image.cursorY = s.CursorY();
  image.cursorShape = m.video().CursorShape();
  return image;
}

std::string ScreenText(const ScreenImage& screen) {
  std::string text, pending;  // rows wait until a written one follows
  for (int y = 1; y <= screen.rows; ++y) {
    // Blanks are judged after conversion and the attribute is ignored; a row of blanks alone ends
    // at 0.
    int last = ScreenImage::kCols;
    while (last > 0 && sim::Cp437ToUnicode(screen.At(last, y).ch) == U' ') --last;
    std::string row;
    for (int x = 1; x <= last; ++x) sim::AppendUtf8(row, sim::Cp437ToUnicode(screen.At(x, y).ch));
    pending += row + "\n";
    if (last > 0) text += pending, pending.clear();
  }
  return text;
}

}  // namespace simpc
