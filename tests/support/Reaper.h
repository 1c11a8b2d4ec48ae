#pragma once
// How long a test waits for what should come before it fails: the time-out only ends a test
// that would hang, so it is generous (a loaded machine under the sanitizers is many times slower
// than a quiet one) and nothing is ever decided by it.

constexpr int kReaperMs = 60000;
