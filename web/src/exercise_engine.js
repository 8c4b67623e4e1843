// The check of a program against an exercise's public tests, in a fresh
// instance of the module: the bundle's fields are handed over test by test
// and case by case (see web/wasm/exercise_json.cpp), the library checks, and
// its answer comes back as JSON. Used by the exercise worker and by tests
// under node.
import { attempt, placeText } from './engine.js';

// `bundle` as parseBundle (exercise.js) accepted it, `revealed` the number of
// its hints the student has seen. Returns the check:
// { gradable, errors, tests: [{ name, limits, points, earned, points_text,
// mark ('ok', 'fail' or 'error'), cases, shown_case, input, input_text, cores,
// expected, actual, difference }], cost, limit, explanation: [{ kind, first,
// last, text, see, anchor }], score, header, hint_headings, all_passed },
// or null when the instance ran out of memory.
export function check(module, bundle, program, revealed = 0) {
  let json = null;
  const outcome = attempt(module, null, (exports) => {
    const place = (text) => placeText(exports, text);
    const optional = (value) => BigInt(value ?? -1);
    exports.trevalo_exercise(
      ...place(bundle.id), BigInt(bundle.verze), ...place(bundle.nazev),
      optional(bundle.max_instrukci), optional(bundle.max_presunu), bundle.body_za_limity,
      BigInt(bundle.max_prace), bundle.skryte_body);
    exports.trevalo_exercise_hints(bundle.napovedy.length, revealed);
    for (const test of bundle.testy) {
      exports.trevalo_exercise_test(...place(test.nazev), test.body);
      for (const testCase of test.pripady) {
        const expected = testCase.ocekavano;
        exports.trevalo_exercise_case(
          ...place(testCase.vstup), optional(testCase.jadra), expected.druh === 'radek' ? 0 : 1,
          ...place(expected.text), expected.kod ?? 0);
      }
    }
    const address = exports.trevalo_check(...place(program));
    json = new TextDecoder().decode(
      new Uint8Array(exports.memory.buffer, address, exports.trevalo_check_size()));
    return 0;
  });
  if (outcome.trap || json === null) return null;
  return JSON.parse(json);
}
