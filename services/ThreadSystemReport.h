#pragma once
// The bug-report form's profile worker: it first pauses once for an
// interface update (the form redraws and resumes it), then, only when
// ObtainProfile is set, gathers the full profile into SystemProfileResult.
// A profile that fails leaves the result empty; the thread ends either way,
// and the form, which polls the thread's state, sends what it has.

#include "windows/SystemProfileWorker.h"

class ThreadSystemReport final : public SystemProfileWorker {
 public:
  ThreadSystemReport();
  ~ThreadSystemReport() override;
};
