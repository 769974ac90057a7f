// The secret fields of a request or reply payload (envelope first), found from the code's row
// descriptor: what every log of the traffic masks, on Server and on the clients alike.
//
// Masked, as far as the payload reaches, with "*": the header's user_password (payload bytes
// 138-147); every row flagged secret and every secret column of a fixed-field table in the
// layout the message is written by (the client's request or Server's reply); when a part of
// the layout whose length is only known from its content stands before a secret, everything
// from there to the end; and after the header the values of batch parameters whose names end
// in PASS, PASSWORD or PWD and every e-mail address.
#pragma once

#include <cstdint>

struct CodecDesc;

/// Masks the secrets of a payload of length bytes in place. layout: the code's descriptor, or
/// null (the header password and the body rules only); request: the layout the client writes
/// (1) or the one Server writes in its reply (0).
void CDC_MaskSecrets(char *payload, int32_t length, const CodecDesc *layout, int request);
/// The bytes of the payload a masked copy needs: up to its last non-blank and to the end of
/// every mask that may be written over blanks behind it.
int32_t CDC_SecretReach(const char *text, int32_t length, const CodecDesc *layout, int request);
