"""Prints the tags of an audio file as mutagen reads them, as JSON.

Usage: read_tags.py <file>. Binary values (covers) are given as hex text.
"""
import io
import json
import struct
import sys

import mutagen
from mutagen.flac import FLAC
from mutagen.id3 import ID3
from mutagen.mp4 import MP4
from mutagen.wave import WAVE


def id3_frames(tags):
    frames = {}
    for frame in tags.values():
        if frame.FrameID == "APIC":
            value = {"mime": frame.mime, "type": int(frame.type), "desc": frame.desc,
                     "data": frame.data.hex()}
        elif frame.FrameID == "USLT":
            value = {"lang": frame.lang, "desc": frame.desc, "text": frame.text}
        else:
            value = {"encoding": int(frame.encoding), "text": [str(t) for t in frame.text]}
        frames[frame.FrameID] = value
    return {"version": list(tags.version), "frames": frames}


def wave_id3(path):
    # mutagen's WAVE class upgrades frames to ID3v2.4 on loading; hand it the
    # chunk's bytes instead, to see the frames as written.
    data = open(path, "rb").read()
    p = 12
    while p + 8 <= len(data):
        chunk_id, size = data[p:p + 4], struct.unpack("<I", data[p + 4:p + 8])[0]
        if chunk_id in (b"id3 ", b"ID3 "):
            return ID3(io.BytesIO(data[p + 8:p + 8 + size]), translate=False)
        p += 8 + size + (size & 1)
    raise SystemExit("no id3 chunk")


def mp4_items(tags):
    items = {}
    for key, values in tags.items():
        out = []
        for value in values:
            if isinstance(value, tuple):
                out.append(list(value))
            elif isinstance(value, bytes):
                entry = {"data": value.hex()}
                if hasattr(value, "imageformat"):
                    entry["format"] = int(value.imageformat)
                out.append(entry)
            else:
                out.append(value)
        items[key] = out
    return items


def main(path):
    kind = type(mutagen.File(path)).__name__
    if kind == "MP3":
        result = id3_frames(ID3(path, translate=False))
    elif kind == "WAVE":
        WAVE(path)  # must parse as a WAVE file
        result = id3_frames(wave_id3(path))
    elif kind == "MP4":
        result = {"items": mp4_items(MP4(path).tags or {})}
    elif kind == "FLAC":
        flac = FLAC(path)
        info = flac.info
        result = {
            "vendor": flac.tags.vendor if flac.tags is not None else None,
            "comments": [list(c) for c in (flac.tags or [])],
            "pictures": [{"type": int(p.type), "mime": p.mime, "desc": p.desc,
                          "data": p.data.hex()} for p in flac.pictures],
            "info": {"sample_rate": info.sample_rate, "channels": info.channels,
                     "bits_per_sample": info.bits_per_sample,
                     "total_samples": info.total_samples, "md5": info.md5_signature},
        }
    else:
        raise SystemExit("unknown file type: %s" % kind)
    result["kind"] = kind
    json.dump(result, sys.stdout)


if __name__ == "__main__":
    main(sys.argv[1])
