#!/usr/bin/python3
"""The other side of an interop call, on an independent WebRTC stack (aiortc).

Reads one JSON line {"sdp": <offer with its candidates>} from stdin, answers it while sending
a plain-coloured picture and sound, and writes {"sdp": <answer with its candidates>} as one
line to stdout. Then counts what arrives; once stdin says "report" (or closes) and more than
ten frames of each kind have come (or 20 s have passed: a busy machine decodes late), writes
{"video": <frames>, "audio": <frames>, "videoSize": "<w>x<h>", "state": <connection state>}
and ends.

With the arguments "offer <options>" it calls instead: it writes {"sdp": <offer with its
candidates>}, reads {"sdp": <answer with candidates>}, then counts and reports the same way.
The options (JSON) say how the offer is written: "payloads" maps aiortc's own payload numbers
(Opus 96, VP8 97, its retransmission 98, ...) to others, as another engine numbers them;
"noStream" writes "a=msid:- <track>", a track without a stream.
"""

import asyncio
import json
import re
import sys

from aiortc import RTCPeerConnection, RTCSessionDescription
from aiortc.mediastreams import AudioStreamTrack, VideoStreamTrack
from av import VideoFrame

WIDTH = 320
HEIGHT = 240


class Picture(VideoStreamTrack):
    """A red picture (YUV 81, 90, 240) at the track's pace."""

    async def recv(self):
        pts, time_base = await self.next_timestamp()
        frame = VideoFrame(width=WIDTH, height=HEIGHT, format="yuv420p")
        for plane, value in zip(frame.planes, (81, 90, 240)):
            plane.update(bytes([value]) * plane.buffer_size)
        frame.pts = pts
        frame.time_base = time_base
        return frame


async def read_line():
    return await asyncio.get_running_loop().run_in_executor(None, sys.stdin.readline)


def renumber(payloads):
    """Gives aiortc's codecs the payload numbers of another engine."""
    from aiortc import codecs

    moved = {int(old): int(new) for old, new in payloads.items()}
    for kind in ("audio", "video"):
        for codec in codecs.CODECS[kind]:
            codec.payloadType = moved.get(codec.payloadType, codec.payloadType)
            if "apt" in codec.parameters:
                codec.parameters["apt"] = moved.get(codec.parameters["apt"], codec.parameters["apt"])


async def report(pc, counts):
    await read_line()
    loop = asyncio.get_running_loop()
    deadline = loop.time() + 20
    while (counts["video"] <= 10 or counts["audio"] <= 10) and loop.time() < deadline:
        await asyncio.sleep(0.05)
    counts["state"] = pc.connectionState
    print(json.dumps(counts), flush=True)
    await pc.close()


async def main():
    counts = {"video": 0, "audio": 0, "videoSize": ""}
    offering = len(sys.argv) > 1 and sys.argv[1] == "offer"
    options = json.loads(sys.argv[2]) if offering and len(sys.argv) > 2 else {}
    if options.get("payloads"):
        renumber(options["payloads"])
    pc = RTCPeerConnection()

    @pc.on("track")
    def on_track(track):
        async def consume():
            while True:
                try:
                    frame = await track.recv()
                except Exception:
                    return
                counts[track.kind] += 1
                if track.kind == "video":
                    counts["videoSize"] = f"{frame.width}x{frame.height}"

        asyncio.ensure_future(consume())

    if offering:
        pc.addTrack(AudioStreamTrack())
        pc.addTrack(Picture())
        await pc.setLocalDescription(await pc.createOffer())
        sdp = pc.localDescription.sdp
        if options.get("noStream"):
            sdp = re.sub(r"a=msid:\S+ ", "a=msid:- ", sdp)
        print(json.dumps({"sdp": sdp}), flush=True)
        answer = json.loads(await read_line())
        await pc.setRemoteDescription(RTCSessionDescription(sdp=answer["sdp"], type="answer"))
        await report(pc, counts)
        return

    offer = json.loads(await read_line())
    await pc.setRemoteDescription(RTCSessionDescription(sdp=offer["sdp"], type="offer"))
    pc.addTrack(AudioStreamTrack())
    pc.addTrack(Picture())
    await pc.setLocalDescription(await pc.createAnswer())
    print(json.dumps({"sdp": pc.localDescription.sdp}), flush=True)
    await report(pc, counts)


if __name__ == "__main__":
    asyncio.run(main())
