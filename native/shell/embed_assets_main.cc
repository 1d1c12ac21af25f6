// bw_embed_assets SRC_DIR OUT_CC: writes the embedded interface table.
#include <fstream>
#include <iostream>
#include <stdexcept>

#include "shell/embed_assets.h"

// Exits with 2 on wrong usage and with 1, after printing the message, on any error in reading,
// compressing or writing.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: bw_embed_assets SRC_DIR OUT_CC\n";
    return 2;
  }
  try {
    std::string source = bw::asset_table_source(bw::embed_folder(argv[1]));
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << source;
    // Closing flushes the file, so a failed write shows in the stream state checked next.
    out.close();
    if (!out) throw std::runtime_error(std::string("cannot write ") + argv[2]);
  } catch (const std::exception& e) {
    std::cerr << "bw_embed_assets: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
