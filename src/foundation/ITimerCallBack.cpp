/*
 * Any owner's destruction marks each of its timers killed in the shared manager, so no later cycle
 * calls it.
 */
#include "ITimerCallBack.h"

#include "CTimerManager.h"

ITimerCallBack::~ITimerCallBack() {
  CTimerManager::GetInstance()->KillTimer(this, static_cast<unsigned>(-1));
}
