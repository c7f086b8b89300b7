// Stages files as a conversion does and is killed holding them, for
// scripts/windows-test.sh: stage_and_wait FOLDER COUNT writes COUNT data
// files into FOLDER without naming them, prints "staged" and waits.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/files/native_path.h"
#include "common/files/text_file_writer.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fputs("usage: stage_and_wait FOLDER COUNT\n", stderr);
    return 2;
  }
  const std::string folder = common::Narrow(argv[1]);
  const long count = std::wcstol(argv[2], nullptr, 10);
  std::vector<common::StagedFile> staged;
  for (long i = 0; i < count; ++i) {
    common::TextFileWriter writer(folder + "\\" + std::to_string(i) + ".txt");
    writer.Write("a data file not yet named\n");
    staged.push_back(writer.Stage());
    staged.back().Flush();
  }
  std::puts("staged");
  std::fflush(stdout);
  Sleep(INFINITE);
  return 0;
}
