#include "tool/options.h"

#include <boost/program_options.hpp>
#include <boost/version.hpp>
#include <sstream>
#include <string>

#include "common/console.h"
#include "common/gazet_version.h"
#include "gazetfmt/lzma_codec.h"
#include "tool/platform.h"

namespace po = boost::program_options;

namespace gazet {
namespace {

constexpr const char* kDefaultInput = "qqwry.dat";
constexpr const char* kDefaultOutput = "gazet.dat";

// Boost lays the help out by bytes. A GBK character takes two bytes for its
// two columns, a UTF-8 one three: the UTF-8 table gets a wider line so that
// no description is wrapped, which could cut a character in two.
unsigned helpLineLength() { return consoleCharset() == ConsoleCharset::kGbk ? 80 : 120; }

// Descriptions are shown on the console, so they are given in its charset.
po::options_description optionTable() {
  po::options_description table(consoleText("使用说明"), helpLineLength());
  table.add_options()
      ("input,i", po::value<std::string>()->default_value(kDefaultInput),
       consoleText("输入文件: QQwry或ipdb格式, 由内容识别").c_str())
      ("output,o", po::value<std::string>()->default_value(kDefaultOutput),
       consoleText("输出文件").c_str())
      ("lzma,l", consoleText("使用LZMA压缩数据").c_str())
      ("discard,d", po::value<std::string>()->default_value(""),
       consoleText("要丢弃的地理地址").c_str())
      ("rarudideza,f", consoleText(std::string("生成与此程序版本相配的") + kOwnLibraryFileName).c_str())
      ("gbwry,g", consoleText("生成gbwry.dat文件").c_str())
      ("text,t", consoleText("生成文本文件").c_str())
      ("mmdb,m", consoleText("生成MaxMind DB文件gazet.mmdb").c_str())
      ("ipv6,6", consoleText("生成gazet6.dat: ipdb输入的IPv6数据").c_str())
      ("ver,v", consoleText("显示版本").c_str())
      ("help,h", consoleText("帮助").c_str());
  return table;
}

std::string boostVersion() {
  return std::to_string(BOOST_VERSION / 100000) + "." + std::to_string(BOOST_VERSION / 100 % 1000) +
         "." + std::to_string(BOOST_VERSION % 100);
}

// How an ipdb input's fields become the two texts of a place, after the
// option table.
void printIpdbMapping() {
  printLine("ipdb输入: 国家文本是country_name, region_name, city_name, district_name");
  printLine("  中的非空者以\"–\"相连, 地区文本是isp_domain, 为空时是owner_domain;");
  printLine("  读CN语言, 没有CN时读偏移最小的语言; GBK中没有的字符换作\"?\".");
}

// What -6 does beside the other outputs, after the option table.
void printIpv6Note() {
  printLine("-6与-t同用时生成IPv6文本文件ipdata6.txt, 地址按RFC 5952书写;");
  printLine("  与-l同用时压缩gazet6.dat; 不能与-g, -m同用; 没有IPv6数据的输入不予转换.");
}

void printVersion() {
  printLine("gazet " GAZET_VERSION_TEXT "  Copyright (C) gazet 的开发者");
  printLine("本程序使用了以下程序库:");
  printLine("Boost (ver:" + boostVersion() + ")");
  printLine(std::string("LZMA (ver:") + lzmaCodecVersion() + ")");
}

// Parses the command line with the table; false, with the word, for an
// argument that is no option. Throws the option library's errors.
bool readCommandLine(int argc, const char* const* argv, const po::options_description& table,
                     po::variables_map* given, std::string* strayWord) {
  po::parsed_options parsed = po::command_line_parser(argc, argv).options(table).run();
  // The table declares no positional arguments, and the parser would drop a
  // stray word silently: "gazet qqwry.dat out.dat" would convert the default
  // files instead of the ones typed.
  for (const po::option& o : parsed.options) {
    if (o.position_key == -1) continue;
    *strayWord = o.original_tokens.empty() ? "" : o.original_tokens[0];
    return false;
  }
  po::store(parsed, *given);
  po::notify(*given);
  return true;
}

// The file a conversion writes: the one given, or the default of its kind.
std::string outputPathOf(const po::variables_map& given) {
  std::string output = given["output"].as<std::string>();
  if (output != kDefaultOutput) return output;
  const bool ipv6 = given.count("ipv6") != 0;
  if (given.count("gbwry")) return "gbwry.dat";
  if (given.count("text")) return ipv6 ? "ipdata6.txt" : "ipdata.txt";
  if (given.count("mmdb")) return "gazet.mmdb";
  return ipv6 ? "gazet6.dat" : output;
}

// -6 beside an output that has no IPv6 form of its own: false, after the
// line that says why.
bool ipv6Allowed(const po::variables_map& given) {
  if (!given.count("ipv6")) return true;
  if (given.count("gbwry")) {
    printLine("-6不能与-g同用: gbwry.dat格式只容纳IPv4数据");
    return false;
  }
  if (given.count("mmdb") && !given.count("text")) {
    printLine("-6不能与-m同用: 由ipdb输入生成的MaxMind DB文件本已含IPv6数据");
    return false;
  }
  return true;
}

}  // namespace

std::string requestedOutputPath(int argc, const char* const* argv) {
  try {
    po::variables_map given;
    std::string strayWord;
    if (!readCommandLine(argc, argv, optionTable(), &given, &strayWord)) return std::string();
    if (given.count("help") || given.count("ver") || given.count("rarudideza")) return std::string();
    return outputPathOf(given);
  } catch (const po::error&) {
    return std::string();
  }
}

void printHint() { printLine("使用\"gazet -h\"命令可查看更多选项"); }

bool parseOptions(int argc, const char* const* argv, RunSettings* settings) {
  po::options_description table = optionTable();
  po::variables_map given;
  std::string strayWord;
  if (!readCommandLine(argc, argv, table, &given, &strayWord)) {
    ConsoleLine().text("无法识别的参数 ").raw(strayWord).end();
    printHint();
    return false;
  }

  if (argc == 1) printHint();
  if (given.count("help")) {
    settings->writeGazet = false;
    settings->printTiming = false;
    std::ostringstream help;
    help << table;
    ConsoleLine().raw(help.str()).endNoNewline();
    printIpdbMapping();
    printIpv6Note();
    return true;
  }
  if (given.count("ver")) {
    settings->writeGazet = false;
    settings->printTiming = false;
    printVersion();
    return true;
  }
  settings->inputPath = given["input"].as<std::string>();
  settings->outputPath = given["output"].as<std::string>();
  if (given.count("rarudideza")) {
    settings->writeLibrary = true;
    settings->writeGazet = false;
    settings->printTiming = false;
    return true;
  }
  if (!ipv6Allowed(given)) return false;
  settings->ipv6 = given.count("ipv6") != 0;
  settings->outputPath = outputPathOf(given);
  settings->discardText = discardTextFromArgument(given["discard"].as<std::string>());
  if (given.count("gbwry")) {
    settings->writeGazet = false;
    settings->writeGbwry = true;
  } else if (given.count("text")) {
    settings->writeGazet = false;
    settings->writeText = true;
  } else if (given.count("mmdb")) {
    settings->writeGazet = false;
    settings->writeMmdb = true;
  } else if (given.count("lzma")) {
    settings->useLzma = true;
  }
  return true;
}

}  // namespace gazet
