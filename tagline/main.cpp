#include "picker/run.h"
#include "tagline/zasktag.h"

namespace {

constexpr char kUsage[] = R"usage(Usage: zasktag [LIST]
       zasktag --message FILE [LIST]
       zasktag --help | --version

Picks a tagline from your list and writes it into the message that timEd is
writing, timed.msg in the current directory, just above its tear line. It
draws an 80x25 text screen in a terminal of at least 80x24 (row 25 stays
empty); nothing is written into the message before you have confirmed the
tagline.

  -m, --message FILE  work on the message in FILE instead of timed.msg (the
                      way GoldED+ and msged call an outside tool); the
                      settings and lists still come from the current directory

Files, in the current directory (LIST and FILE may be paths):
  zasktag.ini   your settings, written by zaskcfg; read
  tag.lin       the taglines, one per line ended by CR LF, or LIST; read
)usage";

}  // namespace

int main(int argc, char** argv) {
    return picker::run_picker(argc, argv, "ZASKTAG", kUsage,
                              [](console::Console& con) { tagline::ZaskTag(con).run(); });
}
