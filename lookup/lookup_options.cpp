#include "lookup/lookup_options.h"

#include <boost/program_options.hpp>
#include <cstdio>
#include <sstream>

#include "common/console.h"
#include "lookup/exit_status.h"
#include "lookup/input_lookup.h"

namespace po = boost::program_options;

namespace gazet {
namespace {

constexpr const char* kAddresses = "address";
// Boost's default style without guessing: "--dat" is no abbreviation of
// --data, so that a later option cannot change what an old command line means.
constexpr int kStyle = po::command_line_style::default_style & ~po::command_line_style::allow_guessing;

void complain(const std::string& bytes) {
  std::string line = bytes + consoleText("\n用 --help 查看用法.\n");
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

bool refuse(const std::string& bytes) {
  complain(bytes);
  return false;
}

// Boost lays the table out by bytes: a GBK character takes two bytes for
// its two columns, a UTF-8 one three, so the UTF-8 table gets a wider line.
// The descriptions are short enough for 80 columns either way, so that none
// is wrapped, which could cut a character in two.
unsigned helpLineLength() { return consoleCharset() == ConsoleCharset::kGbk ? 80 : 120; }

// The options --help shows, described in the console's charset.
po::options_description shownOptions() {
  po::options_description table(consoleText("选项"), helpLineLength());
  auto text = [](const char* utf8) { return consoleText(utf8); };
  table.add_options()
      ("data", po::value<std::string>()->value_name("FILE"), text("要读的gazet.dat (默认的见下)").c_str())
      ("data6", po::value<std::string>()->value_name("FILE"), text("IPv6地址要读的gazet6.dat (默认的见下)").c_str())
      ("format", po::value<std::string>()->value_name("FORMAT"),
       text("tsv (默认: IP<TAB>国家<TAB>地区) 或 json (UTF-8)").c_str())
      ("utf8", text("tsv 的文字用 UTF-8 (默认随终端的字符集)").c_str())
      ("range", text("tsv 每行再加所在地址段的首尾地址").c_str())
      ("int", text("也接受地址的32位十进制数 a*2^24+b*2^16+c*2^8+d").c_str())
      ("info", text("显示记录数, 生成时间, 是否压缩和数据版本").c_str())
      ("verify", po::value<std::string>()->value_name("QQWRY|IPDB"),
       text("用QQwry或ipdb数据库检查每个地址段的回答").c_str())
      ("discard", po::value<std::string>()->value_name("TEXT"),
       text("与 --verify 同用: 生成gazet.dat时用的 -d TEXT").c_str())
      ("help,h", text("显示本说明").c_str())
      ("version", text("显示版本").c_str());
  return table;
}

// Reads the words into `given`; false, after saying why, when Boost refuses them.
bool readWords(int argc, char** argv, po::variables_map* given) {
  po::options_description all = shownOptions();
  all.add_options()(kAddresses, po::value<std::vector<std::string>>());
  po::positional_options_description positional;
  positional.add(kAddresses, -1);
  try {
    po::store(po::command_line_parser(argc, argv).options(all).positional(positional).style(kStyle).run(),
              *given);
  } catch (const po::unknown_option& e) {
    return refuse(consoleText("未知选项: ") + e.get_option_name());
  } catch (const po::invalid_command_line_syntax& e) {
    bool extra = e.kind() == po::invalid_command_line_syntax::extra_parameter;
    return refuse(e.get_option_name() + consoleText(extra ? " 不带值" : " 需要一个值"));
  } catch (const po::multiple_occurrences& e) {
    return refuse(e.get_option_name() + consoleText(" 只能给一次"));
  } catch (const po::error& e) {
    return refuse(consoleText("命令行有错: ") + e.what());
  }
  return true;
}

// A path option given as the empty word.
bool emptyPath(const po::variables_map& given, const char* name) {
  if (!given.count(name) || !given[name].as<std::string>().empty()) return false;
  complain(std::string("--") + name + consoleText(" 需要一个值"));
  return true;
}

// Options of the output and the input of lookups: true when one is given
// that the way of running (`mode`, "--verify" or "--info") does not use.
bool unusedByMode(const po::variables_map& given, const char* mode) {
  struct {
    const char* name;
    bool usedByInfo;
  } const forms[] = {{"format", true}, {"utf8", true}, {"range", false}, {"int", false}};
  for (const auto& form : forms) {
    if (!given.count(form.name) || (form.usedByInfo && std::string(mode) == "--info")) continue;
    complain(std::string("--") + form.name + consoleText(" 不与 ") + mode + consoleText(" 同用"));
    return true;
  }
  return false;
}

}  // namespace

bool parseLookupOptions(int argc, char** argv, LookupOptions* out) {
  po::variables_map given;
  if (!readWords(argc, argv, &given) || emptyPath(given, "data") || emptyPath(given, "data6") ||
      emptyPath(given, "verify")) return false;
  auto text = [&](const char* name, std::string* to) {
    if (given.count(name)) *to = given[name].as<std::string>();
  };
  text("data", &out->dataPath);
  text("data6", &out->data6Path);
  text("verify", &out->verifyPath);
  text("discard", &out->discardText);
  out->hasDiscard = given.count("discard") != 0;
  if (given.count("format")) {
    const std::string& format = given["format"].as<std::string>();
    if (format == "tsv") out->output.format = OutputFormat::kTsv;
    else if (format == "json") out->output.format = OutputFormat::kJson;
    else return refuse(consoleText("--format 只能是 tsv 或 json: ") + format);
  }
  out->output.utf8 = given.count("utf8") != 0;
  out->output.range = given.count("range") != 0;
  out->integers = given.count("int") != 0;
  out->info = given.count("info") != 0;
  out->help = given.count("help") != 0;
  out->version = given.count("version") != 0;
  if (given.count(kAddresses)) out->addresses = given[kAddresses].as<std::vector<std::string>>();

  if (out->help || out->version) return true;
  if (!out->verifyPath.empty() && (!out->addresses.empty() || out->info)) {
    return refuse(consoleText("--verify 不与IP或 --info 同用"));
  }
  if (out->hasDiscard && out->verifyPath.empty()) return refuse(consoleText("--discard 只与 --verify 同用"));
  if (out->info && !out->addresses.empty()) return refuse(consoleText("--info 不与IP同用"));
  if (!out->verifyPath.empty() && unusedByMode(given, "--verify")) return false;
  if (out->info && unusedByMode(given, "--info")) return false;
  return true;
}

std::string usageText(const std::string& defaultDataPath) {
  std::ostringstream table;
  table << shownOptions();
  std::string text = consoleText(
      "用法: gazet-lookup [选项] [IP ...]\n"
      "      gazet-lookup [--data FILE] [--data6 FILE] --info\n"
      "      gazet-lookup [--data FILE] [--data6 FILE] --verify QQWRY|IPDB [--discard TEXT]\n"
      "查询IPv4和IPv6地址所在的地点. 不给IP时从标准输入每行读一个IP, 一行至多" +
      std::to_string(kMaxLineBytes) + "字节.\n\n");
  text += table.str();
  text += consoleText(
      "选项的值可以跟在下一个词, 也可以写成 --data=FILE; 每个选项至多给一次.\n"
      "默认的数据文件是本程序所在目录下的gazet.dat");
  if (!defaultDataPath.empty()) text += ": " + defaultDataPath;
  text += consoleText(
      "\n默认的IPv6数据文件是IPv4数据文件所在目录下的gazet6.dat, 到查询IPv6地址时才读;\n"
      "没有它时IPv6地址得不到回答, 而IPv4映射地址 (::ffff:a.b.c.d) 总是用IPv4数据回答.\n"
      "\n退出状态:\n");
  struct {
    ExitStatus status;
    const char* meaning;
  } statuses[] = {
      {kExitAnswered, "全部回答了"},
      {kExitDataNotLoaded, "数据文件未能装载"},
      {kExitBadCommandLine, "命令行有错"},
      {kExitBadInput, "有输入不是IP地址, 是没有数据可查的IPv6地址, 或行太长 (其余照常回答)"},
      {kExitWriteFailed, "输出写入失败"},
      {kExitMismatch, "--verify 发现不符"},
      {kExitInputUnreadable, "标准输入无法读入"},
      {kExitOutputClosed, "输出管道的读端已关闭 (如 | head), 不显示消息"},
  };
  for (const auto& s : statuses) {
    text += "  " + std::to_string(int(s.status)) + "  " + consoleText(s.meaning) + "\n";
  }
  return text;
}

}  // namespace gazet
