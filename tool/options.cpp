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
       consoleText("输入文件").c_str())
      ("output,o", po::value<std::string>()->default_value(kDefaultOutput),
       consoleText("输出文件").c_str())
      ("lzma,l", consoleText("使用LZMA压缩数据").c_str())
      ("discard,d", po::value<std::string>()->default_value(""),
       consoleText("要丢弃的地理地址").c_str())
      ("rarudideza,f", consoleText(std::string("生成与此程序版本相配的") + kOwnLibraryFileName).c_str())
      ("gbwry,g", consoleText("生成gbwry.dat文件").c_str())
      ("text,t", consoleText("生成文本文件").c_str())
      ("mmdb,m", consoleText("生成MaxMind DB文件gazet.mmdb").c_str())
      ("ver,v", consoleText("显示版本").c_str())
      ("help,h", consoleText("帮助").c_str());
  return table;
}

std::string boostVersion() {
  return std::to_string(BOOST_VERSION / 100000) + "." + std::to_string(BOOST_VERSION / 100 % 1000) +
         "." + std::to_string(BOOST_VERSION % 100);
}

void printVersion() {
  printLine("gazet " GAZET_VERSION_TEXT "  Copyright (C) gazet 的开发者");
  printLine("本程序使用了以下程序库:");
  printLine("Boost (ver:" + boostVersion() + ")");
  printLine(std::string("LZMA (ver:") + lzmaCodecVersion() + ")");
}

}  // namespace

void printHint() { printLine("使用\"gazet -h\"命令可查看更多选项"); }

bool parseOptions(int argc, const char* const* argv, RunSettings* settings) {
  po::options_description table = optionTable();
  po::parsed_options parsed = po::command_line_parser(argc, argv).options(table).run();
  // The table declares no positional arguments, and the parser would drop a
  // stray word silently: "gazet qqwry.dat out.dat" would convert the default
  // files instead of the ones typed.
  for (const po::option& o : parsed.options) {
    if (o.position_key == -1) continue;
    ConsoleLine().text("无法识别的参数 ").raw(o.original_tokens.empty() ? "" : o.original_tokens[0]).end();
    printHint();
    return false;
  }
  po::variables_map given;
  po::store(parsed, given);
  po::notify(given);

  if (argc == 1) printHint();
  if (given.count("help")) {
    settings->writeGazet = false;
    settings->printTiming = false;
    std::ostringstream help;
    help << table;
    ConsoleLine().raw(help.str()).endNoNewline();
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
  settings->discardText = discardTextFromArgument(given["discard"].as<std::string>());
  if (given.count("gbwry")) {
    settings->writeGazet = false;
    settings->writeGbwry = true;
    if (settings->outputPath == kDefaultOutput) settings->outputPath = "gbwry.dat";
  } else if (given.count("text")) {
    settings->writeGazet = false;
    settings->writeText = true;
    if (settings->outputPath == kDefaultOutput) settings->outputPath = "ipdata.txt";
  } else if (given.count("mmdb")) {
    settings->writeGazet = false;
    settings->writeMmdb = true;
    if (settings->outputPath == kDefaultOutput) settings->outputPath = "gazet.mmdb";
  } else if (given.count("lzma")) {
    settings->useLzma = true;
  }
  return true;
}

}  // namespace gazet
