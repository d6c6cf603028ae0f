/*
 * Runs a metrics file through Python's prometheus_client parser and turns what it prints into two
 * lookup maps for the tests. ParsePrometheusFile writes a small script to a temporary file, runs
 * it with popen, and reads everything it prints, stderr included. A nonzero exit becomes a
 * runtime_error that carries that output. Otherwise each "T" line fills types and each "S" line
 * fills samples. PrometheusFile::At then gives a value by key and throws for a key that is not
 * there.
 */
#pragma once

// A metrics file read by Prometheus's own parser: Debian's python3 with
// prometheus_client (text_string_to_metric_families), so the file is checked
// against the format as Prometheus reads it, not as we write it.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include <sys/wait.h>
#include <unistd.h>

namespace vx::test {

struct PrometheusFile {
  // "name{k=v,k=v}" (labels sorted, no quotes) -> value
  std::map<std::string, double> samples;
  // family name -> type ("counter", "gauge", "histogram")
  std::map<std::string, std::string> types;

  // A missing key throws std::out_of_range naming the key, while Has only reports whether it is
  // present.
  double At(const std::string& key) const {
    const auto found = samples.find(key);
    if (found == samples.end()) {
      throw std::out_of_range("no sample " + key);
    }
    return found->second;
  }
  bool Has(const std::string& key) const { return samples.count(key) != 0; }
};

// Throws std::runtime_error with the parser's complaint when it refuses the
// file.
inline PrometheusFile ParsePrometheusFile(const std::filesystem::path& file) {
  static const char* const kScript =
      "import sys\n"
      "from prometheus_client.parser import text_string_to_metric_families\n"
      "text = open(sys.argv[1], encoding='utf-8').read()\n"
      "for f in text_string_to_metric_families(text):\n"
      "    print('T\\t%s\\t%s' % (f.name, f.type))\n"
      "    for s in f.samples:\n"
      "        labels = ','.join('%s=%s' % kv for kv in sorted(s.labels.items()))\n"
      "        print('S\\t%s{%s}\\t%r' % (s.name, labels, s.value))\n";
  // The script's name carries the process id, so test processes running at the same time each
  // write and run their own copy.
  const std::filesystem::path script =
      std::filesystem::temp_directory_path() /
      ("vx-prometheus-parse-" + std::to_string(::getpid()) + ".py");
  if (std::FILE* out = std::fopen(script.c_str(), "w")) {
    std::fputs(kScript, out);
    std::fclose(out);
  }
  // Both paths are wrapped in single quotes for the shell. 2>&1 sends the interpreter's error text
  // into output, so the thrown message shows why the file was refused.
  const std::string command =
      "/usr/bin/python3 '" + script.string() + "' '" + file.string() + "' 2>&1";
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) {
    throw std::runtime_error("cannot run " + command);
  }
  std::string output;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr) {
    output += buffer;
  }
  // release() hands the stream to this explicit pclose so the unique_ptr does not close it a
  // second time; the returned wait status is then decoded with WIFEXITED/WEXITSTATUS.
  const int status = pclose(pipe.release());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("the Prometheus parser refused " + file.string() + ":\n" + output);
  }
  PrometheusFile parsed;
  std::size_t start = 0;
  // Each line is either "T<tab>family<tab>type" or "S<tab>name{labels}<tab>value"; lines without
  // two tabs are skipped.
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string::npos) {
      end = output.size();
    }
    const std::string line = output.substr(start, end - start);
    start = end + 1;
    const std::size_t tab1 = line.find('\t');
    const std::size_t tab2 = line.find('\t', tab1 + 1);
    if (tab1 == std::string::npos || tab2 == std::string::npos) {
      continue;
    }
    const std::string a = line.substr(tab1 + 1, tab2 - tab1 - 1);
    const std::string b = line.substr(tab2 + 1);
    if (line[0] == 'T') {
      parsed.types[a] = b;
    } else {
      std::string key = a;
      // A sample with no labels prints as "name{}", so "requests{}" is stored under the key
      // "requests".
      if (key.size() >= 2 && key.compare(key.size() - 2, 2, "{}") == 0) {
        key.resize(key.size() - 2);
      }
      // Python's %r writes an infinite value as "inf", which maps to HUGE_VAL; every other value
      // goes through std::stod.
      parsed.samples[key] = b == "inf" ? HUGE_VAL : std::stod(b);
    }
  }
  return parsed;
}

}  // namespace vx::test
