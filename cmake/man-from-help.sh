#!/bin/sh
# Writes modhost's manual page, gzipped, from its own --help text, so that the
# page says what the program says:
#   man-from-help.sh MODHOST VERSION OUT.1.gz
# "usage:" becomes the synopsis, "options:" the options; every other
# paragraph goes to the description, in order. The text stays laid out as the
# program prints it.
set -eu
modhost=$1 version=$2 out=$3
help=$("$modhost" --help)
printf '%s\n' "$help" | awk -v version="$version" '
  function esc(s) {
    gsub(/\\/, "\\e", s)
    gsub(/-/, "\\-", s)
    if (s ~ /^[.'\'']/) s = "\\&" s
    return s
  }
  function flush(   i, head, first, text) {
    if (n == 0) return
    head = ""
    first = 1
    if (line[1] ~ /^[a-z]+:$/) { head = substr(line[1], 1, length(line[1]) - 1); first = 2 }
    text = ""
    for (i = first; i <= n; i++) {
      l = line[i]
      if (head != "") sub(/^  /, "", l)
      text = text esc(l) "\n"
    }
    if (head == "usage") synopsis = synopsis text
    else if (head == "options") options = options text
    else description = description (description == "" ? "" : ".sp\n") text
    n = 0
  }
  /^$/ { flush(); next }
  { line[++n] = $0 }
  END {
    flush()
    if (synopsis == "") { print "man-from-help: no usage paragraph" > "/dev/stderr"; exit 1 }
    print ".TH MODHOST 1 \"\" \"vision_suite " version "\" \"User Commands\""
    print ".SH NAME"
    print "modhost \\- list vision modules and run one of their methods on image files"
    print ".SH SYNOPSIS"
    printf ".nf\n%s.fi\n", synopsis
    print ".SH DESCRIPTION"
    printf ".nf\n%s.fi\n", description
    if (options != "") { print ".SH OPTIONS"; printf ".nf\n%s.fi\n", options }
  }' | gzip -9n >"$out.tmp"
mv "$out.tmp" "$out"
