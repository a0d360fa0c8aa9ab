// WMA test files through FFmpeg's encoder and ASF muxer.
#include "wma_file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <cmath>

namespace kxtest {
namespace {

// Holds the FFmpeg objects of one encode and frees them in its destructor, so writeWmaTones can
// return early at any step without cleaning up. The pointers start as null because a failed step
// leaves the later ones unset, and FFmpeg's free functions accept that. The stream belongs to the
// format context and goes with it.
struct Writer {
  AVFormatContext* out = nullptr;
  AVCodecContext* enc = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  AVStream* stream = nullptr;
  ~Writer() {
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&enc);
    if (out) {
      // Freeing the format context does not close its file, so the file is closed first.
      if (out->pb) avio_closep(&out->pb);
      avformat_free_context(out);
    }
  }
  // Sends one frame (null: the end) and writes every packet that comes out.
  bool send(AVFrame* f) {
    if (avcodec_send_frame(enc, f) < 0) return false;
    for (;;) {
      const int got = avcodec_receive_packet(enc, packet);
      // EAGAIN means the encoder wants another frame, and EOF that it is drained after the null
      // frame; both end the loop as a success.
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
      if (got < 0) return false;
      // Packets come out in units of 1/rate, but the muxer may choose another time base when the
      // header is written. With a stream base of 1/1000 and a rate of 44100, a timestamp of 2048
      // becomes 46.
      av_packet_rescale_ts(packet, enc->time_base, stream->time_base);
      packet->stream_index = stream->index;
      if (av_interleaved_write_frame(out, packet) < 0) return false;
    }
  }
};

}  // namespace

bool writeWmaTones(const std::string& path, const std::vector<double>& hz, double amplitude,
                   int frames, int rate, std::string& cause) {
  av_log_set_level(AV_LOG_QUIET);
  const int channels = static_cast<int>(hz.size());
  Writer w;
  // The cause is set ahead of the steps it describes, so a plain return false leaves the right
  // text; success clears it at the end.
  cause = "the ASF muxer or WMA encoder is missing";
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_WMAV2);
  if (!codec || avformat_alloc_output_context2(&w.out, nullptr, "asf", path.c_str()) < 0)
    return false;
  w.enc = avcodec_alloc_context3(codec);
  w.frame = av_frame_alloc();
  w.packet = av_packet_alloc();
  w.stream = avformat_new_stream(w.out, nullptr);
  if (!w.enc || !w.frame || !w.packet || !w.stream) return false;
  w.enc->sample_fmt = AV_SAMPLE_FMT_FLTP;
  w.enc->sample_rate = rate;
  w.enc->bit_rate = 128000;
  w.enc->time_base = {1, rate};
  av_channel_layout_default(&w.enc->ch_layout, channels);
  // This has to be set before the encoder is opened, because that is when the codec's header data
  // is produced.
  if (w.out->oformat->flags & AVFMT_GLOBALHEADER) w.enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  cause = "the WMA encoder refused the settings";
  if (avcodec_open2(w.enc, codec, nullptr) < 0 ||
      avcodec_parameters_from_context(w.stream->codecpar, w.enc) < 0)
    return false;
  w.stream->time_base = {1, rate};
  cause = "the file could not be written";
  if (avio_open(&w.out->pb, path.c_str(), AVIO_FLAG_WRITE) < 0 ||
      avformat_write_header(w.out, nullptr) < 0)
    return false;
  const int chunk = w.enc->frame_size > 0 ? w.enc->frame_size : 1024;
  // The encoder takes whole frames, and holds back the overlap of the last one it is given:
  // the tone is padded with silence to whole frames, then one more frame of silence follows.
  for (int at = 0; at < frames + chunk; at += chunk) {
    // With frames 3000 and chunk 2048, the loop runs at 0, 2048 and 4096: a full frame, a frame
    // padded after sample 3000, and one of silence.
    w.frame->nb_samples = chunk;
    w.frame->format = w.enc->sample_fmt;
    w.frame->sample_rate = rate;
    // The unref at the end of each pass resets the frame, so its format, layout and buffer are set
    // up anew every time.
    if (av_channel_layout_copy(&w.frame->ch_layout, &w.enc->ch_layout) < 0 ||
        av_frame_get_buffer(w.frame, 0) < 0)
      return false;
    for (int c = 0; c < channels; ++c) {
      // The sample format is planar, so each channel has its own plane of floats.
      auto* out = reinterpret_cast<float*>(w.frame->extended_data[c]);
      for (int i = 0; i < chunk; ++i)
        out[i] = at + i < frames
                     ? static_cast<float>(amplitude * std::sin(2 * M_PI * hz[c] * (at + i) / rate))
                     : 0.0f;
    }
    // Timestamps count samples, matching the encoder's time base of 1/rate.
    w.frame->pts = at;
    const bool sent = w.send(w.frame);
    av_frame_unref(w.frame);
    if (!sent) return false;
  }
  // The encoder is drained before the trailer, so that its last packets are still part of the
  // file.
  if (!w.send(nullptr) || av_write_trailer(w.out) < 0) return false;
  cause.clear();
  return true;
}

}  // namespace kxtest
