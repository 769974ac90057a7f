// The administrator's password in the web session: enciphered with AES-256-GCM under a key
// that never enters the session store.
//
// The key: the first 32 bytes of the file named by [Webapp] AdminKey (exactly 32 bytes; a
// missing, unreadable or shorter file refuses, there is no built-in key). The sealed form,
// as the session keeps it: hex of a 12-byte random nonce, the ciphertext (as long as the
// password) and the 16-byte tag.
#pragma once

#include <cstddef>
#include <string>

/// The key is missing or unreadable, or a sealed text does not open under it.
constexpr int ADM_ERR_KEY = -123;

/// *sealed becomes the sealed form of clear. 0, or -123 (recorded).
int ADM_SealPassword(const char *clear, std::string *sealed);

/// The clear password of a sealed text into clear (room bytes with the end byte). 0, or -123
/// (recorded) when the key cannot be had or the text was not sealed under it.
int ADM_OpenPassword(const char *sealed, char *clear, size_t room);

/// Characters of the session id Steward's calls name to Server.
constexpr size_t ADM_SERVER_SESSION = 20;

/// *id becomes the session id of Server's calls for the web session: 20 hex digits of
/// HMAC-SHA256 under the key over the web session's id, so that nobody without the key can
/// name it (and reach the session's result sets on Server). 0, or -123 (recorded).
int ADM_ServerSession(const char *webSession, std::string *id);

/// Characters of the form token.
constexpr size_t ADM_FORM_TOKEN = 32;

/// *token becomes the form token of the web session (32 hex digits of HMAC-SHA256 under the
/// key, another purpose than the server session's id): the forms that change something carry
/// it, so that a page of another site cannot send them. 0, or -123 (recorded).
int ADM_FormToken(const char *webSession, std::string *token);
