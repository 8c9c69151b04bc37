#include "lookup/lookup_options.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "common/console.h"
#include "lookup/exit_status.h"

namespace gazet {
namespace {

void complain(const std::string& bytes) {
  std::string line = bytes + consoleText("\n用 --help 查看用法.\n");
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

enum class Takes { kNothing, kPath, kText };

struct OptionSpec {
  const char* name;
  Takes takes;
};

constexpr OptionSpec kOptions[] = {
    {"--data", Takes::kPath},  {"--verify", Takes::kPath}, {"--discard", Takes::kText},
    {"--format", Takes::kText}, {"--utf8", Takes::kNothing}, {"--range", Takes::kNothing},
    {"--int", Takes::kNothing}, {"--info", Takes::kNothing}, {"--help", Takes::kNothing},
    {"-h", Takes::kNothing},    {"--version", Takes::kNothing},
};

const OptionSpec* findOption(std::string_view name) {
  for (const OptionSpec& o : kOptions) {
    if (name == o.name) return &o;
  }
  return nullptr;
}

bool apply(std::string_view name, const std::string& value, LookupOptions* out) {
  if (name == "--data") out->dataPath = value;
  else if (name == "--verify") out->verifyPath = value;
  else if (name == "--discard") {
    out->discardText = value;
    out->hasDiscard = true;
  } else if (name == "--format") {
    if (value == "tsv") out->output.format = OutputFormat::kTsv;
    else if (value == "json") out->output.format = OutputFormat::kJson;
    else {
      complain(consoleText("--format 只能是 tsv 或 json: ") + value);
      return false;
    }
  } else if (name == "--utf8") out->output.utf8 = true;
  else if (name == "--range") out->output.range = true;
  else if (name == "--int") out->integers = true;
  else if (name == "--info") out->info = true;
  else if (name == "--help" || name == "-h") out->help = true;
  else if (name == "--version") out->version = true;
  return true;
}

bool conflict(const char* text) {
  complain(consoleText(text));
  return false;
}

}  // namespace

bool parseLookupOptions(int argc, char** argv, LookupOptions* out) {
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // A lone "-" or anything after "--" is an address, as is every word not
    // starting with '-'.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      out->addresses.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    size_t eq = arg.find('=');
    std::string_view name = arg.substr(0, eq);
    const OptionSpec* known = findOption(name);
    if (known == nullptr) {
      complain(consoleText("未知选项: ") + std::string(arg));
      return false;
    }
    std::string value;
    if (known->takes == Takes::kNothing) {
      if (eq != std::string_view::npos) {
        complain(std::string(name) + consoleText(" 不带值"));
        return false;
      }
    } else if (eq != std::string_view::npos) {
      value = std::string(arg.substr(eq + 1));
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      complain(std::string(name) + consoleText(" 需要一个值"));
      return false;
    }
    if (known->takes == Takes::kPath && value.empty()) {
      complain(std::string(name) + consoleText(" 需要一个值"));
      return false;
    }
    if (!apply(name, value, out)) return false;
  }
  if (out->help || out->version) return true;
  if (!out->verifyPath.empty() && (!out->addresses.empty() || out->info)) {
    return conflict("--verify 不与IP或 --info 同用");
  }
  if (out->hasDiscard && out->verifyPath.empty()) return conflict("--discard 只与 --verify 同用");
  if (out->info && !out->addresses.empty()) return conflict("--info 不与IP同用");
  return true;
}

std::string usageText(const std::string& defaultDataPath) {
  std::string text = consoleText(
      "用法: gazet-lookup [选项] [IP ...]\n"
      "      gazet-lookup [--data FILE] --info\n"
      "      gazet-lookup [--data FILE] --verify QQWRY [--discard TEXT]\n"
      "查询IPv4地址所在的地点. 不给IP时从标准输入每行读一个IP.\n"
      "\n"
      "  --data FILE      要读的gazet.dat (默认: 本程序所在目录下的gazet.dat");
  if (!defaultDataPath.empty()) text += ", " + defaultDataPath;
  text += consoleText(
      ")\n"
      "  --format FORMAT  tsv (默认: IP<TAB>国家<TAB>地区) 或 json (每行一个对象, UTF-8)\n"
      "  --utf8           tsv 的文字用 UTF-8 (默认随终端的字符集)\n"
      "  --range          tsv 每行再加所在地址段的首尾地址\n"
      "  --int            也接受32位十进制数的地址 (a.b.c.d = a*2^24+b*2^16+c*2^8+d)\n"
      "  --info           显示记录数, 生成时间, 是否压缩和数据版本\n"
      "  --verify QQWRY   用QQwry数据库检查每个地址段的回答\n"
      "  --discard TEXT   与 --verify 同用: 生成gazet.dat时用的 -d TEXT\n"
      "  --help, -h       显示本说明\n"
      "  --version        显示版本\n"
      "选项的值可以跟在下一个词, 也可以写成 --data=FILE.\n"
      "\n"
      "退出状态:\n");
  struct {
    ExitStatus status;
    const char* meaning;
  } statuses[] = {
      {kExitAnswered, "全部回答了"},
      {kExitDataNotLoaded, "数据文件未能装载"},
      {kExitBadCommandLine, "命令行有错"},
      {kExitBadInput, "有输入不是IPv4地址 (其余照常回答)"},
      {kExitWriteFailed, "输出写入失败"},
      {kExitMismatch, "--verify 发现不符"},
  };
  for (const auto& s : statuses) {
    text += "  " + std::to_string(int(s.status)) + "  " + consoleText(s.meaning) + "\n";
  }
  return text;
}

}  // namespace gazet
