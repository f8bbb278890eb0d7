#include "origin/zaskline.h"
#include "picker/run.h"

namespace {

constexpr char kUsage[] = R"usage(Usage: zaskline [LIST]
       zaskline --message FILE [LIST]
       zaskline --help | --version

Picks an origin text from your list and an address from your address list,
and puts the origin line " * Origin: text (address)" into the message that
timEd is writing, timed.msg in the current directory, in the place of its
origin line. It draws an 80x25 text screen in a terminal of at least 80x24
(row 25 stays empty); nothing is written into the message before you have
confirmed the line.

  -m, --message FILE  work on the message in FILE instead of timed.msg (the
                      way GoldED+ and msged call an outside tool); the
                      settings and lists still come from the current directory

Files, in the current directory (LIST and FILE may be paths):
  zaskline.lin  the origin texts, one per line ended by CR LF, or LIST; read
  zaskline.add  the addresses, one per line ended by CR LF; read
)usage";

}  // namespace

int main(int argc, char** argv) {
    return picker::run_picker(argc, argv, "ZASKLINE", kUsage,
                              [](console::Console& con) { origin::ZaskLine(con).run(); });
}
