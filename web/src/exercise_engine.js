// The check of a program against an exercise's public tests, in a fresh
// instance of the module: the bundle goes over whole and the library reads it
// (see web/wasm/exercise_json.cpp), checks, and its answer comes back as
// JSON. Used by the exercise worker and by tests under node.
import { attempt, placeText } from './engine.js';

// `bundle` as parseBundle (exercise.js) accepted it, `revealed` the number of
// its hints the student has seen, `student` the name for the submission's
// header (or ''). Returns the check:
// { gradable, errors (each with its near misses' question), tests: [{ name,
// limits, points, earned, points_text, mark ('ok', 'fail' or 'error'), cases, shown_case, input, input_text, cores,
// expected, actual, difference, sources }], cost, limit, explanation: [{ kind, first,
// last, text, see, anchor }], score, header, hint_headings, all_passed },
// or null when the instance ran out of memory. A bundle the library cannot
// read throws an Error with its Czech reason.
export function check(module, bundle, program, revealed = 0, student = '') {
  let json = null;
  let problem = '';
  const outcome = attempt(module, null, (exports) => {
    const place = (text) => placeText(exports, text);
    const answer = (address) => new TextDecoder().decode(
      new Uint8Array(exports.memory.buffer, address, exports.trevalo_check_size()));
    problem = answer(exports.trevalo_exercise_bundle(...place(JSON.stringify(bundle)), revealed));
    if (problem !== '') return 0;
    exports.trevalo_exercise_student(...place(student));
    json = answer(exports.trevalo_check(...place(program)));
    return 0;
  });
  if (problem !== '') throw new Error(problem);
  if (outcome.trap || json === null) return null;
  return JSON.parse(json);
}
