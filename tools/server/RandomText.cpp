/*
 * Draws each character uniformly from the alphabet using one process-wide engine, seeded once from
 * random_device and guarded by a mutex.
 */
#include "RandomText.h"

#include <mutex>
#include <random>

std::string RandomText(std::size_t length, const std::string& alphabet) {
  static std::mutex mutex;
  static std::mt19937_64 engine{std::random_device{}()};
  std::lock_guard lock(mutex);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::string text;
  for (std::size_t i = 0; i < length; ++i) text.push_back(alphabet[pick(engine)]);
  return text;
}
