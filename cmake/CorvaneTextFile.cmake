# cmake -DIN=file -DOUT=file -P CorvaneTextFile.cmake: a text file for
# Windows' Notepad: CR LF line ends, and a UTF-8 byte order mark so that
# names outside ASCII show right in every version.
file(READ "${IN}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
string(ASCII 239 187 191 bom)
file(WRITE "${OUT}" "${bom}${text}")
