// Light or dark: the system's choice (prefers-color-scheme), unless the
// switch in the header chose otherwise (kept in local storage). style.css
// gives each colour role a value for each. Imported early by the page's
// script, so that the page is drawn once in its colours.
const KEY = 'trevalo-vzhled';
const system = matchMedia('(prefers-color-scheme: dark)');
const systemTheme = () => (system.matches ? 'dark' : 'light');

let chosen = null;  // 'light', 'dark' or null: as the system
try {
  chosen = ['light', 'dark'].includes(localStorage.getItem(KEY)) ? localStorage.getItem(KEY) : null;
} catch {
  // Storage refused: the system decides.
}

function apply() {
  const theme = chosen ?? systemTheme();
  document.documentElement.dataset.theme = theme;
  document.getElementById('theme')?.setAttribute('aria-pressed', String(theme === 'dark'));
}

system.addEventListener('change', apply);
apply();
document.getElementById('theme')?.addEventListener('click', () => {
  const next = document.documentElement.dataset.theme === 'dark' ? 'light' : 'dark';
  // A choice equal to the system's is no choice: the page then follows it.
  chosen = next === systemTheme() ? null : next;
  try {
    if (chosen === null) localStorage.removeItem(KEY);
    else localStorage.setItem(KEY, chosen);
  } catch {
    // Refused: the choice lasts as long as the page.
  }
  apply();
});
