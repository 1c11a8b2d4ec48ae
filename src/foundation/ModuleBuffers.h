#pragma once
// Shared by the methods of the Base64 module: the exception report and the recorded buffers.

#include <cstddef>
#include <exception>
#include <iostream>

#include "foundation/myGarbage.h"

// Runs one method body; an exception of the standard family (a failed allocation) is reported
// on standard output as "<Class>::<method>: <message>" and gives -1.
template <typename Body>
int Guarded(const char* name, Body body) {
  try {
    return body();
  } catch (const std::exception& e) {
    std::cout << name << ": " << e.what() << std::endl;
    return -1;
  }
}

// A zero-filled buffer of `elements`, recorded in myGarbage before anyone fills it.
template <typename Char>
Char* NewBuffer(std::size_t elements) {
  Char* buffer = new Char[elements]();
  SetNews(buffer);
  return buffer;
}
