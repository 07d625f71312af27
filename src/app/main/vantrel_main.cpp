// The vantrel executable: a stand-alone start of the utility.

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "app/startup.h"

int main(int argc, char** argv) {
  try {
    return vantrel::app::RunStandalone(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& failure) {
    // Only a failure to start the toolkit (no display) gets here.
    std::cerr << "vantrel: " << failure.what() << '\n';
    return 1;
  }
}
