#!/usr/bin/env python3
"""The link check: which links it takes for broken, on small pages written here."""
import os
import tempfile
import unittest

import check_links

PAGE = """# The page

## Which setting names what
## Two engines: SQLite & PostgreSQL
## `code` in a heading
## Repeated
## Repeated

```
[in a code block](nowhere.md)
```
"""


class Links(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        with open(os.path.join(self.dir.name, "page.md"), "w") as f:
            f.write(PAGE)
        os.mkdir(os.path.join(self.dir.name, "sub"))
        with open(os.path.join(self.dir.name, "sub", "script"), "w") as f:
            f.write("")

    def tearDown(self):
        self.dir.cleanup()

    def broken(self, line):
        other = os.path.join(self.dir.name, "other.md")
        with open(other, "w") as f:
            f.write(line + "\n")
        return list(check_links.broken_links(other))

    def test_cases(self):
        cases = [  # (a line of another page, broken)
            ("[a](page.md)", False),
            ("[a](page.md#which-setting-names-what)", False),
            ("[a](page.md#two-engines-sqlite--postgresql)", False),
            ("[a](page.md#code-in-a-heading)", False),
            ("[a](page.md#repeated-1)", False),
            ("[a](sub/script) and [b](https://example.org/x#y)", False),
            ("`[in code](nowhere.md)`", False),
            ("[a](#)", False),
            ("[a](nowhere.md)", True),
            ("[a](page.md#no-such-heading)", True),
            ("[a](page.md#repeated-2)", True),
            ("[a](#local-heading-missing)", True),
            ("[a](sub/script#x)", True),
            ("| [in a table](page.md#which-setting-names-wha) |", True),
            ("[ref]: nowhere.md", True),
        ]
        for line, broken in cases:
            with self.subTest(line=line):
                self.assertEqual(bool(self.broken(line)), broken, self.broken(line))


class RepositoryDocs(unittest.TestCase):
    def test_every_link_of_the_readme_and_docs_holds(self):
        self.assertEqual(check_links.main([]), 0)


if __name__ == "__main__":
    unittest.main()
