// sondrel-server: the core and the bridge without a window, for development
// in any browser and for end-to-end tests. Prints the page's address, secret
// included, on one line and serves until interrupted.

#include "server/headless.h"

int main() { return sondrel::server::serveHeadless(); }
