// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "key/ContactListener.h"
#include "support/RecordedChanges.h"

#include <cstdint>
#include <ostream>

namespace testing_support {

// A contact listener that keeps every change it is told of, for tests that
// watch a paddle without a window around them.
struct ContactChange {
    key::Contact Contact;
    bool Closed;
    std::uint32_t ElapsedMs;
    bool operator==(const ContactChange&) const = default;
};

class RecordedContactChanges final : public key::ContactListener,
                                     public RecordedChanges<ContactChange> {
public:
    using Change = ContactChange;

    void ContactChanged(key::Contact contact, bool closed, std::uint32_t elapsedMs) override {
        Keep({contact, closed, elapsedMs});
    }
};

inline std::ostream& operator<<(std::ostream& out, const RecordedContactChanges::Change& change) {
    return out << (change.Contact == key::Contact::Dit ? "dit " : "dah ")
               << (change.Closed ? "closed" : "open") << " at " << change.ElapsedMs;
}

} // namespace testing_support
