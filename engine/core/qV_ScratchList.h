#pragma once

#include <vector>

// A list of pointers reused from one call to the next, so per-frame walks
// allocate nothing once warmed up. A nested call (a callback that starts the
// same walk again) gets a private list instead of clobbering the outer one.
template <class T> class qV_ScratchList {
  public:
    class Borrow {
      public:
        explicit Borrow(qV_ScratchList& owner) : owner_(owner), shared_(!owner.busy_) {
            if (shared_) {
                owner_.busy_ = true;
                owner_.items_.clear();
            }
        }
        ~Borrow() {
            if (shared_) {
                owner_.items_.clear();
                owner_.busy_ = false;
            }
        }
        Borrow(const Borrow&) = delete;
        Borrow& operator=(const Borrow&) = delete;

        std::vector<T*>& Items() { return shared_ ? owner_.items_ : own_; }

      private:
        qV_ScratchList& owner_;
        bool shared_;
        std::vector<T*> own_;
    };

  private:
    std::vector<T*> items_;
    bool busy_ = false;
};
