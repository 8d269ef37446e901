// The three places where the signalling cipher meets the transport: set-up when the
// engine is created, enciphering of every printed message, deciphering of marked datagrams.
#pragma once

#include <cstddef>

namespace sua::sip {

// Fills the cipher table from "./sipcpe_crypto.conf"; 0, or -1 when the file is missing.
int cipher_init();

// The printed message of `length` bytes at the start of `buffer` becomes the framed packet,
// followed by a NUL. The buffer must offer length + 15 bytes. Returns the packet length.
size_t cipher_encrypt_in_place(char* buffer, size_t length);

// When the datagram begins with the marker it is deciphered in place and its new length
// returned; a plain datagram, or one that cannot be deciphered, keeps its length.
size_t cipher_decrypt_if_marked(char* buffer, size_t length);

}  // namespace sua::sip
