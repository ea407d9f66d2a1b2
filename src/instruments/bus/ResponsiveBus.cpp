// Blocking bus calls on a thread of their own while the window handles its events.
#include "instruments/bus/ResponsiveBus.h"

#include <chrono>
#include <string>
#include <utility>

#include "shell/Host.h"

namespace brimtal::bus {

ResponsiveBus::ResponsiveBus(std::unique_ptr<Ni488> inner, Host& host, const bool& letEventsIn)
    : inner_(std::move(inner)), host_(host), letEventsIn_(letEventsIn) {}

// The worker only exists after the first Await, so a bus that never waited has nothing to stop.
ResponsiveBus::~ResponsiveBus() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_one();
  thread_.join();
}

void ResponsiveBus::Serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // Stopping is checked before the job, so a job still queued at destruction is never run.
    work_.wait(lock, [this] { return stopping_ || job_ != nullptr; });
    if (stopping_) return;
    std::function<Status()> job = std::move(job_);
    job_ = nullptr;
    // The job runs without the lock, so the waiting side can take it between its timed waits.
    lock.unlock();
    Status status;
    std::exception_ptr failure;
    try {
      // An exception from the job is captured here and rethrown on the calling thread by Await.
      status = job();
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    result_ = status;
    failure_ = failure;
    finished_ = true;
    done_.notify_one();
  }
}

Status ResponsiveBus::Await(std::function<Status()> call) {
  if (!thread_.joinable()) thread_ = std::thread([this] { Serve(); });
  std::unique_lock lock(mutex_);
  job_ = std::move(call);
  finished_ = false;
  work_.notify_one();
  // Sleeps until the call returns, handing the window its events at least every kPumpMs.
  const auto finished = [this] { return finished_; };
  // wait_for returns false on each timeout while the job is unfinished. Each time, the lock is
  // released and the window's events are handled.
  while (!done_.wait_for(lock, std::chrono::milliseconds(kPumpMs), finished)) {
    lock.unlock();
    try {
      host_.DoEvents(0);
    } catch (...) {
      // The call writes into its caller's buffers: it must be over before they go.
      lock.lock();
      // The wait here has no timeout and pumps no events; only after the job ends is the
      // event-handling exception passed on.
      done_.wait(lock, finished);
      throw;
    }
    lock.lock();
  }
  // exchange clears the stored exception, so the next call does not throw it again.
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  return result_;
}

Status ResponsiveBus::Call(std::function<Status()> call) {
  // An event handled while a call waits must not start an exchange in the middle of it.
  if (calling_) return {kErr, kEoip, 0};
  // When events are not let in, the call runs on the caller's thread: no worker, no pumping, no
  // reentry guard.
  if (!letEventsIn_) return call();
  calling_ = true;
  // The guard clears calling_ even when Await throws.
  struct Done {
    bool& calling;
    ~Done() { calling = false; }
  } done{calling_};
  return Await(std::move(call));
}

Status ResponsiveBus::SendIFC() {
  return Call([this] { return inner_->SendIFC(); });
}

Status ResponsiveBus::FindLstn(const std::vector<Address>& padList, std::vector<Address>& results,
                               int limit) {
  // The job fills a local vector that the caller's results receive only after Call returns. The
  // address list is copied into the job.
  std::vector<Address> found;
  const Status status =
      Call([this, list = padList, &found, limit] { return inner_->FindLstn(list, found, limit); });
  results = std::move(found);
  return status;
}

Status ResponsiveBus::SetRWLS(const std::vector<Address>& addressList) {
  return Call([this, list = addressList] { return inner_->SetRWLS(list); });
}

Status ResponsiveBus::EnableLocal(const std::vector<Address>& addressList) {
  return Call([this, list = addressList] { return inner_->EnableLocal(list); });
}

Status ResponsiveBus::Send(Address address, std::string_view data, SendEnd end) {
  // The bytes are copied into the job so it owns what it sends.
  return Call([this, address, bytes = std::string(data), end] {
    return inner_->Send(address, bytes, end);
  });
}

Status ResponsiveBus::Receive(Address address, std::string& data, std::size_t count, ReadEnd end) {
  std::string received;
  const Status status = Call([this, address, &received, count, end] {
    return inner_->Receive(address, received, count, end);
  });
  data = std::move(received);
  return status;
}

Status ResponsiveBus::ibtmo(Timeout timeout) {
  return Call([this, timeout] { return inner_->ibtmo(timeout); });
}

// Forwarded directly on the caller's thread, not through Call and the worker.
int ResponsiveBus::RegisterGpibGlobalsForThread() {
  return inner_->RegisterGpibGlobalsForThread();
}

void ResponsiveBus::UnregisterGpibGlobalsForThread() {
  inner_->UnregisterGpibGlobalsForThread();
}

void ResponsiveBus::AnnounceSetup(BenchSetup setup) {
  inner_->AnnounceSetup(setup);
}

void ResponsiveBus::AnnounceAmplifier(BenchAmplifier amplifier) {
  inner_->AnnounceAmplifier(amplifier);
}

std::string ResponsiveBus::Description() const {
  return inner_->Description();
}

bool ResponsiveBus::IsSimulated() const {
  return inner_->IsSimulated();
}

}  // namespace brimtal::bus
