;;; emacs_test.el --- run by emacs_test.py  -*- lexical-binding: t -*-
;; Emacs's own LSP client (eglot, built in from Emacs 29, Debian's elpa-eglot
;; before) talks to the built server in batch mode, as a user's Emacs would
;; with a mode for *.trv. The facts read back go to a JSON file.

(when (file-directory-p "/usr/share/emacs/site-lisp/elpa")
  (add-to-list 'package-directory-list "/usr/share/emacs/site-lisp/elpa"))
(package-initialize)
(require 'eglot)
(require 'json)
(require 'xref)

(define-derived-mode trevalo-mode prog-mode "trevalo")
(add-to-list 'auto-mode-alist '("\\.trv\\'" . trevalo-mode))
(add-to-list 'eglot-server-programs `(trevalo-mode . (,(getenv "TREVALO_LSP"))))
(setq eglot-sync-connect t
      eglot-connect-timeout 20
      eglot-autoshutdown t)

(defvar trevalo-facts nil)
(defun trevalo-put (key value) (push (cons key value) trevalo-facts))

(defun trevalo-wait (condition)
  "Handles the server's messages until CONDITION holds, 10 s at most."
  (let ((deadline (+ (float-time) 10)))
    (while (and (not (funcall condition)) (< (float-time) deadline))
      (accept-process-output nil 0.05))
    (funcall condition)))

(defun trevalo-open (name)
  "Visits NAME in the work folder and connects eglot as `M-x eglot' does."
  (find-file (expand-file-name name (getenv "TREVALO_WORK")))
  (unless (eglot-current-server)
    (apply #'eglot (eglot--guess-contact)))
  (trevalo-wait (lambda () (eglot-managed-p)))
  (flymake-start))

(defun trevalo-goto (line column)
  (goto-char (point-min))
  (forward-line (1- line))
  (forward-char column))

(defun trevalo-diagnostics ()
  "Flymake's diagnostics of the buffer: (line column message), errors first."
  (mapcar (lambda (d)
            (save-excursion
              (goto-char (flymake-diagnostic-beg d))
              (list (line-number-at-pos) (current-column) (flymake-diagnostic-text d))))
          (sort (flymake-diagnostics) (lambda (a b) (< (flymake-diagnostic-beg a)
                                                       (flymake-diagnostic-beg b))))))

(defun trevalo-hover ()
  "The hover at point as eglot shows it."
  (let ((reply (jsonrpc-request (eglot--current-server-or-lose) :textDocument/hover
                                (eglot--TextDocumentPositionParams))))
    (and reply (eglot--hover-info (plist-get reply :contents)))))

(defun trevalo-echo ()
  "What ElDoc's default strategy shows in the echo area at point: the
answer of the first documentation function that has one."
  (let ((answers nil) (asked 0) (index 0))
    (run-hook-wrapped
     'eldoc-documentation-functions
     (lambda (function)
       (let* ((mine index)
              (result (funcall function (lambda (doc &rest _) (push (cons mine doc) answers)))))
         (cond ((stringp result) (push (cons mine result) answers))
               (result (setq asked (1+ asked)))))
       (setq index (1+ index))
       nil))
    (trevalo-wait (lambda () (>= (length answers) asked)))
    (cdr (car (sort (seq-filter #'cdr answers) (lambda (a b) (< (car a) (car b))))))))

(condition-case failure
    (progn
      ;; A faulty program: its errors.
      (trevalo-open "chyby.trv")
      (trevalo-wait (lambda () (flymake-diagnostics)))
      (trevalo-put 'errors (vconcat (mapcar #'vconcat (trevalo-diagnostics))))

      ;; An example: hover with values, go to definition, completion.
      (trevalo-open "soucet.trv")
      (goto-char (point-min))
      (re-search-forward "^s1: \\+ x ")
      (trevalo-put 's1_line (line-number-at-pos))
      (backward-char 2)  ; on its "x"
      (trevalo-put 'hover_label (trevalo-hover))
      (trevalo-put 'echo_label (trevalo-echo))
      (end-of-line)  ; after the last operand: still the values, no operand help
      (trevalo-put 'echo_end (trevalo-echo))
      (re-search-backward "x ")
      (let ((xref-prompt-for-identifier nil))
        (call-interactively #'xref-find-definitions))
      (trevalo-put 'definition (vector (line-number-at-pos) (current-column)))
      (goto-char (point-max))
      (insert "+ s1 ")
      (eglot--signal-textDocument/didChange)
      (let* ((capf (eglot-completion-at-point))
             (table (nth 2 capf))
             (words (all-completions "" table))
             (sort (completion-metadata-get (completion-metadata "" table nil)
                                            'display-sort-function)))
        (trevalo-put 'completion (vconcat (if sort (funcall sort words) words))))

      ;; A program without any input: the quick fix on the line of "input 2"
      ;; (cursor on its label) writes novy.in on disk, and the warnings go.
      (trevalo-open "novy.trv")
      (trevalo-wait (lambda () (flymake-diagnostics)))
      (trevalo-put 'warnings (length (flymake-diagnostics)))
      (trevalo-goto 2 0)
      (eglot-code-actions (point) (point) "quickfix" t)
      (let ((input (expand-file-name "novy.in" (getenv "TREVALO_WORK"))))
        (trevalo-wait (lambda () (and (file-exists-p input) (null (flymake-diagnostics)))))
        (trevalo-put 'created (and (file-exists-p input)
                                   (with-temp-buffer (insert-file-contents input) (buffer-string))))
        (trevalo-put 'input_buffer (if (find-buffer-visiting input) t :json-false))
        (trevalo-put 'warnings_after (length (flymake-diagnostics)))))
  (error (trevalo-put 'failure (format "%S" failure))))

(with-temp-file (getenv "TREVALO_OUT")
  (insert (json-encode trevalo-facts)))
(kill-emacs 0)
