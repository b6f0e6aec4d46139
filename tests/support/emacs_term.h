// Emacs's terminal emulators (M-x term and M-x ansi-term, which say
// TERM=eterm-color) read back cell by cell, for tests. Emacs runs as
// `emacs -nw -Q` on a pseudo-terminal of the test's own, with HOME in the
// test's folder, and loads a small Lisp file (written there by
// write_emacs_files) that twice a second writes term's screen to a file
// beside it. Its lines, one a row, 25 rows of 80 cells:
//
//   CODE:FG:BG:INVERSE:BOLD ...   a cell: its character (hexadecimal) and
//                                 its colours as indices into term's colour
//                                 table (`ansi-term-color-vector`: 0 is
//                                 term's own default, 1 to 8 the ANSI
//                                 colours, 9 to 16 the bright ones, -1
//                                 none of them)
//   -                             a cell past the end of the line, which
//                                 shows Emacs's own background
//
// and a last line "controls N": the control characters (below 0x20 but
// the line end) in the buffer from the screen's top on, which Emacs shows
// as ^X and the like.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "run_program.h"

namespace testutil {

inline constexpr const char* kEmacsDumpLisp = R"el(
(defvar leerbau-out (getenv "LEERBAU_EMACS_DUMP"))
(defun leerbau-face-plist (f)
  (cond ((null f) nil)
        ((symbolp f) (list :inherit f))
        ((keywordp (car f)) f)
        ((consp (car f)) (append (leerbau-face-plist (car f)) (cdr f)))
        (t nil)))
(defun leerbau-index (color getter)
  (let ((i 0) (found -1))
    (while (and (< i (length ansi-term-color-vector)) (< found 0))
      (when (equal color (funcall getter (aref ansi-term-color-vector i) nil 'default))
        (setq found i))
      (setq i (1+ i)))
    found))
(defun leerbau-cell (pos)
  (let* ((f (leerbau-face-plist (or (get-text-property pos 'font-lock-face)
                                    (get-text-property pos 'face))))
         (fg (if (plist-member f :foreground) (plist-get f :foreground)
               (face-foreground 'term nil 'default)))
         (bg (if (plist-member f :background) (plist-get f :background)
               (face-background 'term nil 'default)))
         (inherits (let (l (r f))
                     (while r
                       (when (eq (car r) :inherit) (push (cadr r) l))
                       (setq r (cddr r)))
                     l)))
    (format "%x:%d:%d:%d:%d" (char-after pos)
            (leerbau-index fg #'face-foreground) (leerbau-index bg #'face-background)
            (if (plist-get f :inverse-video) 1 0) (if (memq 'term-bold inherits) 1 0))))
(defun leerbau-dump ()
  (let ((buf (seq-find (lambda (b) (with-current-buffer b (derived-mode-p 'term-mode)))
                       (buffer-list))))
    (when buf
      (with-current-buffer buf
        (let ((lines nil) (controls 0))
          (save-excursion
            (goto-char term-home-marker)
            (dotimes (_ 25)
              (let ((cells nil) (bol (point)) (eol (line-end-position)))
                (dotimes (c 80)
                  (push (if (< (+ bol c) eol) (leerbau-cell (+ bol c)) "-") cells))
                (push (mapconcat #'identity (nreverse cells) " ") lines)
                (forward-line 1)))
            (goto-char term-home-marker)
            (while (re-search-forward "[\000-\011\013-\037]" nil t)
              (setq controls (1+ controls))))
          (with-temp-file (concat leerbau-out ".new")
            (insert (mapconcat #'identity (nreverse lines) "\n") "\n"
                    (format "controls %d\n" controls)))
          (rename-file (concat leerbau-out ".new") leerbau-out t))))))
(run-with-timer 0.5 0.5 #'leerbau-dump)
)el";

// Writes the Lisp file and a script that starts `command` (a shell command
// line) into `dir`; returns Emacs's arguments for `mode` ("term" or
// "ansi-term"). The screen's file is named by LEERBAU_EMACS_DUMP in
// Emacs's environment (emacs_env).
inline std::vector<std::string> write_emacs_files(const std::filesystem::path& dir,
                                                  const std::string& mode,
                                                  const std::string& command) {
    write_file(dir / "dump.el", kEmacsDumpLisp);
    const auto script = dir / "run.sh";
    write_file(script, "#!/bin/sh\n" + command + "\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    return {"emacs",
            "-nw",
            "-Q",
            "-l",
            (dir / "dump.el").string(),
            "--eval",
            "(" + mode + " \"" + script.string() + "\")"};
}

// Emacs's environment: HOME in the test's folder, so that nothing of the
// machine's user is read or written, and the screen's file.
inline std::vector<std::string> emacs_env(const std::filesystem::path& dir) {
    // system path: HOME set to the test's own folder, not read.
    return {"HOME=" + dir.string(), "LEERBAU_EMACS_DUMP=" + (dir / "screen.txt").string()};
}

struct EmacsCell {
    bool present = false;  // false: past the line's end
    char32_t ch = U' ';
    int fg = -1, bg = -1;  // indices into term's colour table
    bool inverse = false;
    bool bold = false;
};

struct EmacsScreen {
    EmacsCell cells[25][80];
    int controls = -1;  // -1 until a whole screen has been read
};

// Reads the screen's file; false (and `s` unchanged) unless it is whole.
inline bool read_emacs_screen(const std::filesystem::path& dir, EmacsScreen& s) {
    std::istringstream in(read_file(dir / "screen.txt"));
    EmacsScreen got;
    std::string line;
    for (int row = 0; row < 25; ++row) {
        if (!std::getline(in, line)) return false;
        std::istringstream cells(line);
        std::string cell;
        for (int col = 0; col < 80; ++col) {
            if (!(cells >> cell)) return false;
            if (cell == "-") continue;
            EmacsCell& c = got.cells[row][col];
            unsigned code = 0;
            int inverse = 0, bold = 0;
            if (std::sscanf(cell.c_str(), "%x:%d:%d:%d:%d", &code, &c.fg, &c.bg, &inverse, &bold) !=
                5) {
                return false;
            }
            c.present = true;
            c.ch = static_cast<char32_t>(code);
            c.inverse = inverse != 0;
            c.bold = bold != 0;
        }
    }
    if (!std::getline(in, line) || std::sscanf(line.c_str(), "controls %d", &got.controls) != 1) {
        return false;
    }
    s = got;
    return true;
}

}  // namespace testutil
