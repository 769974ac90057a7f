// The RFID middleware client: one SOAP 1.1 exchange per execution with the middleware that
// [BibliothecaRFID] names (MiddlewareURL, Credential, NonBlock, XDebug; Namespace and
// SoapAction of its Execute operation). The request (xml/rfid.h) says what to do.
#pragma once

#include "server/interchange/xml/rfid.h"

/// Runs the request's mode at the middleware: 0 (also without a mode or an address), 20 for
/// a media package with parts missing, or a negative result; the message is set from the
/// group "Common" whenever the result is not 0.
int RFID_Execute(RfidRequest *request);
