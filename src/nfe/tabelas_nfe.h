#pragma once

namespace krav {

/// Declares the NF-e manager's configuration per branch (`NfeCfg`: the
/// branch's usual model and series) where no other area declares it, and
/// the document tables the NF-e actions read, and the prescription data of
/// controlled-medicine sales (`notai2`). Safe to call again.
void registraTabelasNfe();

} // namespace krav
