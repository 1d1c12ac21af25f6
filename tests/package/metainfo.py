#!/usr/bin/env python3
"""Checks the software-centre metadata unpacked under ROOT against the rest
of the package and the changelog:

  metainfo.py ROOT ID VERSION DATE

- its newest release carries VERSION and the day of DATE as it was written,
  in its own time zone (both as dpkg-parsechangelog gives the newest entry);
- it provides at least one binary, each a program in /usr/bin;
- its keywords are the menu entry's, in the same order.

Prints each difference and exits 1 when there is one.
"""
import email.utils
import pathlib
import sys
import xml.etree.ElementTree as ET


def desktop_keywords(path):
    for line in path.read_text().splitlines():
        if line.startswith("Keywords="):
            return [k for k in line[len("Keywords="):].split(";") if k]
    return []


def faults(root, app_id, version, date):
    share = root / "usr" / "share"
    component = ET.parse(share / "metainfo" / f"{app_id}.metainfo.xml").getroot()
    release = component.find("releases/release")
    got = None if release is None else (release.get("version"), release.get("date"))
    want = (version, email.utils.parsedate_to_datetime(date).date().isoformat())
    if got != want:
        yield f"newest release {got}, the changelog's newest entry {want}"
    binaries = [b.text for b in component.findall("provides/binary")]
    if not binaries:
        yield "no binary provided"
    for name in binaries:
        if not (root / "usr" / "bin" / name).is_file():
            yield f"provides binary {name}, which the package lacks in /usr/bin"
    keywords = [k.text for k in component.findall("keywords/keyword")]
    menu = desktop_keywords(share / "applications" / f"{app_id}.desktop")
    if not keywords or keywords != menu:
        yield f"keywords {keywords}, the menu entry's {menu}"


def main(root, app_id, version, date):
    found = list(faults(pathlib.Path(root), app_id, version, date))
    for fault in found:
        print(f"metainfo: {fault}", file=sys.stderr)
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main(*sys.argv[1:])
