/* The public header is C89: this file only has to compile with
 * -std=c89 -pedantic-errors. */
#include <orvane/orvane.h>

int main(void) {
  orvane_stream_info info;
  const char* text = orvane_status_message(ORVANE_OK);
  info.channels = 0;
  return text != 0 && info.channels == 0 ? 0 : 1;
}
