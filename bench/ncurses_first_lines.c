/* The start-up peer on a terminal: a minimal ncursesw program that draws
   what tmark's local log-on draws first, then waits for a key. */
#define _XOPEN_SOURCE_EXTENDED 1
#include <curses.h>
#include <locale.h>

int main(void) {
  setlocale(LC_CTYPE, "");
  initscr();
  cbreak();
  noecho();
  start_color();
  mvaddwstr(0, 0, L"\x25A0 Local Logon");
  mvaddwstr(1, 0, L"\x25A0 Please enter your name: ");
  refresh();
  getch();
  endwin();
  return 0;
}
