// BIOS keyboard: the 15-keystroke type-ahead buffer and interrupt 16h.
//   00h  read keystroke (waits)
//   01h  check for keystroke (a poll)

#include "platform/keyboard.h"

#include <array>

#include "platform/pc.h"

namespace mirl::platform {

namespace {
// One frame of the virtual display: a blocking read sleeps this long between looks.
constexpr uint64_t kKeyWaitUs = 16667;
}  // namespace

Keyboard::Keyboard(Pc& pc) : pc_(pc) {}

bool Keyboard::Push(KeyStroke key) {
  if (count_ == kBufferKeys) return false;  // the BIOS beeps and drops it
  ring_[static_cast<size_t>((head_ + count_) % kBufferKeys)] = key;
  ++count_;
  return true;
}

// 01h: ZF clear and AX = the keystroke when one waits; the keystroke stays in the buffer.
std::optional<KeyStroke> Keyboard::Peek() {
  pc_.NotePoll(WaitReason::kInput);
  if (count_ == 0) return std::nullopt;
  return ring_[static_cast<size_t>(head_)];
}

// 00h: AH = scan code, AL = character (0 for an extended key).
KeyStroke Keyboard::Read() {
  while (count_ == 0) pc_.WaitUntil(pc_.NowUs() + kKeyWaitUs, WaitReason::kInput);
  return *TakeIfAny();
}

std::optional<KeyStroke> Keyboard::TakeIfAny() {
  if (count_ == 0) return std::nullopt;
  const KeyStroke key = ring_[static_cast<size_t>(head_)];
  head_ = (head_ + 1) % kBufferKeys;
  --count_;
  return key;
}

void Keyboard::Flush() {
  head_ = 0;
  count_ = 0;
}

KeyStroke KeyStrokeForCharacter(uint8_t character) {
  // Scan codes of the US layout for 20h..7Eh; shifted characters share their key's code.
  static constexpr std::array<uint8_t, 95> kPrintable = {
      0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //   ! " # $ % & '
      0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ( ) * + , - . /
      0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 0 1 2 3 4 5 6 7
      0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 8 9 : ; < = > ?
      0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ A B C D E F G
      0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // H I J K L M N O
      0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // P Q R S T U V W
      0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // X Y Z [ \ ] ^ _
      0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // ` a b c d e f g
      0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // h i j k l m n o
      0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // p q r s t u v w
      0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // x y z { | } ~
  };
  switch (character) {
    case ascii::kEnter: return {scan::kEnter, ascii::kEnter};
    case ascii::kEsc: return {scan::kEsc, ascii::kEsc};
    case ascii::kBackspace: return {scan::kBackspace, ascii::kBackspace};
    case ascii::kTab: return {scan::kTab, ascii::kTab};
    default: break;
  }
  if (character >= 0x20 && character <= 0x7E) {
    return {kPrintable[static_cast<size_t>(character - 0x20)], character};
  }
  return {0, character};  // no key of its own on a US keyboard
}

}  // namespace mirl::platform
