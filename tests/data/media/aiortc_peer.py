#!/usr/bin/python3
"""The other side of an interop call, on an independent WebRTC stack (aiortc).

Reads one JSON line {"sdp": <offer with its candidates>} from stdin, answers it while sending
a plain-coloured picture and sound, and writes {"sdp": <answer with its candidates>} as one
line to stdout. Then counts what arrives; once stdin says "report" (or closes) and more than
ten frames of each kind have come (or 20 s have passed: a busy machine decodes late), writes
{"video": <frames>, "audio": <frames>, "videoSize": "<w>x<h>", "state": <connection state>}
and ends.
"""

import asyncio
import json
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


async def main():
    counts = {"video": 0, "audio": 0, "videoSize": ""}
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

    offer = json.loads(await read_line())
    await pc.setRemoteDescription(RTCSessionDescription(sdp=offer["sdp"], type="offer"))
    pc.addTrack(AudioStreamTrack())
    pc.addTrack(Picture())
    await pc.setLocalDescription(await pc.createAnswer())
    print(json.dumps({"sdp": pc.localDescription.sdp}), flush=True)

    await read_line()
    loop = asyncio.get_running_loop()
    deadline = loop.time() + 20
    while (counts["video"] <= 10 or counts["audio"] <= 10) and loop.time() < deadline:
        await asyncio.sleep(0.05)
    counts["state"] = pc.connectionState
    print(json.dumps(counts), flush=True)
    await pc.close()


if __name__ == "__main__":
    asyncio.run(main())
