// The main dialog's template, inflated from the message block built into
// the stub (the test programs and the tests share it).
#pragma once

#include <string>

const std::string& RealTemplate();
