# The README's "From Python" section runs as written: its python blocks in
# order, in one session, in an empty folder, with the built programs on PATH.
import os
import re

import pytest


def blocks(readme: str) -> list[str]:
    section = readme.split("\n## From Python\n", 1)[1].split("\n## ", 1)[0]
    return re.findall(r"^```python\n(.*?)^```$", section, re.S | re.M)


def test_from_python_blocks_run_as_written(tmp_path, bin_dir, source_dir, monkeypatch, capsys):
    found = blocks((source_dir / "README.md").read_text())
    assert len(found) >= 2, "the section's python blocks were not found"
    monkeypatch.chdir(tmp_path)
    monkeypatch.setenv("PATH", f"{bin_dir}{os.pathsep}{os.environ['PATH']}")
    session: dict = {}
    for i, code in enumerate(found):
        try:
            exec(compile(code, f"README.md From Python block {i + 1}", "exec"), session)
        except Exception as e:  # noqa: BLE001 - the block and its error, whatever it is
            pytest.fail(f"block {i + 1} failed: {e!r}\n{code}")
    assert (tmp_path / "a.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    printed = capsys.readouterr().out
    assert "(2000, 2)" in printed
