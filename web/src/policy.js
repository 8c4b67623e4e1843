// The page's Content-Security-Policy (index.html) lets it connect to any web
// origin, since an exercise may come from one (?ukol=URL). Before anything
// connects, this narrows it to the page's own origin and that exercise's: a
// policy added later can only take permissions away. Imported first by the
// page's script.
function exerciseOrigin() {
  const given = new URLSearchParams(location.search).get('ukol');
  if (given === null) return '';
  try {
    const url = new URL(given, location.href);
    return ['http:', 'https:'].includes(url.protocol) && url.origin !== location.origin ? url.origin : '';
  } catch {
    return '';
  }
}

const origin = exerciseOrigin();
const policy = document.createElement('meta');
policy.httpEquiv = 'Content-Security-Policy';
policy.content = `connect-src 'self'${origin ? ` ${origin}` : ''}`;
document.head.append(policy);
