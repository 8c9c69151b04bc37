#include "export/library_file_writer.h"

#include "common/console.h"
#include "common/file_output.h"

namespace gazet {
namespace {

constexpr char kLibraryFileName[] = "librarudideza.so";

}  // namespace

WriteOutcome writeLibraryFile(ByteSpan libraryImage, const std::string& executablePath) {
  // No timing line in this mode, whatever happens.
  WriteOutcome outcome{false, false};
  if (executablePath.empty()) {
    printLine("无法取得当前路径.");
    return outcome;
  }
  // The executable's folder, up to and including its last '/'.
  std::string path = executablePath.substr(0, executablePath.rfind('/') + 1) + kLibraryFileName;
  // A failed write leaves an existing library as it was. One that fails
  // part way (a full disk, a size limit) says so, with the path: closing
  // other programs would not help it.
  OutputResult result = writeWholeFile(path, libraryImage);
  if (!reportOutputResult(path, result,
                          "生成librarudideza.so时出现错误,请关闭正在调用librarudideza.so的程序.",
                          CannotCreateLine::kTextOnly)) {
    return outcome;
  }
  ConsoleLine().text("成功生成了librarudideza.so  共").number(libraryImage.size() / 1024).text("KB").end();
  outcome.written = true;
  return outcome;
}

}  // namespace gazet
