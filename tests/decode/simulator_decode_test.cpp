#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode/decoder_library.h"
#include "support/simulator_capture.h"
#include "support/on_time_capture.h"

namespace zap {
namespace {

#if ZAP_WITH_DECODE

std::string dataTexts(const Annotations& annotations, const std::string& className) {
    std::string texts;
    for (const Annotation& a : annotations)
        if (a.className == className) texts += a.texts.front() + " ";
    return texts;
}

// The simulator captured with trigger XXXX X0XX and decoded in place.
class SimulatorDecodeTest : public testing::SimulatorCaptureTest {};

TEST_F(SimulatorDecodeTest, SpiAndTheSerialMessageDecodeFromACapture) {
    std::string spi, uart;
    // A loaded host can deliver timer interrupts late, which stretches
    // bits; such a capture says so and is taken again. One on time must decode.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const bool onTime = captureSpiTransfer(7);
        const DecodeResult spiResult = decodeCapture(state().capture, "spi:clk=0:mosi=1:cs=2");
        const DecodeResult uartResult = decodeCapture(state().capture, "uart:rx=3:baudrate=300");
        spi = dataTexts(spiResult.annotations, "mosi-data");
        uart = dataTexts(uartResult.annotations, "rx-data");
        // The transfer at the trigger, the message whose frames are whole after it.
        if (spi.rfind("5A C3 ", 0) == 0 && uart.find("48 45 4C 4C 4F 20 5A 41 50 0D 0A ") != std::string::npos) return;
        if (onTime) {
            ADD_FAILURE() << "an on-time capture did not decode\nspi: " << spi << "\nuart: " << uart;
            return;
        }
    }
    ZAP_NO_CAPTURE_ON_TIME("every capture had late samples on this loaded machine, and none decoded");
}

#endif

}  // namespace
}  // namespace zap
