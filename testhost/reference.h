// The reference filter chain: what the next module of the chain must receive for a message,
// built only from the platform's code-page converters and the literal models of the conversion
// rules, never from the plugin's own code. Scope (FilterIn or FilterOut, then the two ApplyTo
// bits with the contact's OTR state), decode the layout, the direction's conversions, encode the
// same layout. A plain-ANSI message is decoded and encoded once, in the system code page on
// receive and in the language pack's on send; the ANSI part of a pair is written in the
// language pack's.
#pragma once

#include <optional>
#include <string>

#include "fake_host.h"
#include "messages.h"

namespace testhost {

// The conversions of the service's direction on wide text, as the models define them: incoming
// HTML to BBCodes (with BBCodes on) then HTML removal; outgoing HTML encoding then BBCodes to
// HTML (with HTML on).
std::u16string ReferenceConversions(Service service, const std::u16string& wide, const Settings& settings);

// The layout bytes (terminators included) that the chain must receive for bytes, the message in
// the layout that flags name; nothing when the message must go on as it came (out of scope, or a
// code page cannot convert it). encrypted is the contact's "OTR" "Encrypted" state.
std::optional<std::string> ReferenceFilter(Service service, DWORD flags, const std::string& bytes,
                                           const Settings& settings, unsigned langCodePage, bool encrypted = false);

}  // namespace testhost
