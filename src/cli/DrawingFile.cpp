// Opening a drawing for a command: what went wrong is said on standard error, as the window
// says it in a message box.

#include "cli/Commands.h"
#include "common/MessageTable.h"
#include "dxf/DxfMessages.h"

int OpenDrawingFile(TDxfDocument& doc, const std::string& file, bool acceptTruncated) {
    if (doc.openfilewithname(file) != TDxfLoadResult::Ok) {
        const std::string text = GetMessageText(50) + file;
        std::fprintf(stderr, "%s\n", text.c_str());
        return 2;
    }
    if (doc.truncated) {
        std::fprintf(stderr, "%s: %s\n", file.c_str(), TruncatedDrawingText(doc).c_str());
        if (!acceptTruncated) return 6;
    }
    return 0;
}
