#pragma once
// The owner of software timers; destroying an owner kills all its timers.

class ITimerCallBack {
 public:
  virtual ~ITimerCallBack();
  virtual int OnTimer(unsigned timerId) = 0;
};
