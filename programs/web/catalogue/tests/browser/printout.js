// Drives chromium (headless, through playwright-core) through the printouts, feedback, the
// order form, the profiles and the self-service station as a patron would. Arguments: the
// catalogue's address and the folder for screenshots and the HTML of every page. Prints
// "FAIL what" for each failed check; exit code 1 then.
'use strict';
const { chromium } = require('playwright-core');
const { walk } = require('./walk');

const [base, out] = process.argv.slice(2);
const walker = walk(out);
const { check, text, shot, exitCode } = walker;

// Keeps every page's HTML but the downloads'.
function record(page) {
  walker.record(page, (url) => url.includes('/downloads/'));
}

async function session(context) {
  const cookies = await context.cookies(base);
  const c = cookies.find((k) => k.name === 'KVSESSION');
  return c ? c.value : '';
}

async function submit(page, selector) {
  await Promise.all([page.waitForNavigation(), page.click(selector)]);
}

async function signIn(page, card, pin) {
  await page.fill('input[name="USER"]', card);
  await page.fill('input[name="PASS"]', pin);
  await submit(page, '#sign-in');
}

let step = 100;
async function go(page, context, where) {
  step++;
  await page.goto(base + '/' + (await session(context)) + '-' + String(step).padStart(5, '0') + where);
}

(async () => {
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
  try {
    const context = await browser.newContext();
    const a = await context.newPage();
    record(a);
    await a.goto(base);
    await go(a, context, '/bor-info');
    await signIn(a, '20001000000001', 'JS-SECRET');
    check((await text(a)).includes('Smith'), 'signed in');

    // Three ticked entries of a list, mailed.
    await go(a, context, '/find-simple?F1=WRD&V1=a*');
    for (const n of [1, 2, 3]) await Promise.all([a.waitForNavigation(), a.check('#pos' + n)]);
    await go(a, context, '/form/short-mail');
    await a.fill('#head', 'My reading list');
    await a.fill('#address', 'reader@example.org');
    await submit(a, '#send');
    check((await text(a)).includes('The mail has been sent.'), 'list mailed');
    await shot(a, 'list-mailed');
    // Without an address: a link to the file, served without its print header.
    await go(a, context, '/form/short-mail');
    await a.fill('#head', 'Saved');
    await submit(a, '#send');
    check((await text(a)).includes('Your file is ready:'), 'download: message 168');
    const href = await a.getAttribute('#download', 'href');
    check(/^\/downloads\/[A-Z]{12}\.[a-z]{1,4}$/.test(href || ''), 'download: a random name ' + href);
    await shot(a, 'download');
    const got = await a.request.get(new URL(href, base).toString());
    check(got.status() === 200, 'download served: ' + got.status());
    check(!(await got.text()).includes('## - '), 'download: no print header');
    const listing = await a.request.get(new URL('/downloads/', base).toString());
    check(listing.status() !== 200, 'no listing of the downloads');

    // A record in the catalogue card form (Server's "## - PLAIN" and "## - EXECUTE PDF" print
    // form): saved as a ".pdf" file without those lines.
    await go(a, context, '/form/full-mail?BASE=L-BIB&IDN=2');
    await a.selectOption('#format', 'PDF');
    await submit(a, 'input[value="Send"]');
    check((await text(a)).includes('Your file is ready:'), 'PDF: message 168');
    const pdf = await a.getAttribute('#download', 'href');
    check(/^\/downloads\/[A-Z]{12}\.pdf$/.test(pdf || ''), 'PDF: saved with the extension pdf ' + pdf);
    await shot(a, 'download-pdf');
    const card = await a.request.get(new URL(pdf, base).toString());
    const cardText = await card.text();
    check(card.status() === 200 && cardText.length > 0, 'PDF: served ' + card.status());
    check(!cardText.includes('## - '), 'PDF: no print header line');

    // A second browser without login: the login form first, then the mail goes out (no heading:
    // the cover file of the language).
    const other = await browser.newContext();
    const b = await other.newPage();
    record(b);
    await b.goto(base);
    await go(b, other, '/form/full-mail?BASE=L-BIB&IDN=2');
    await b.fill('#address', 'reader@example.org');
    await submit(b, 'input[value="Send"]');
    check((await b.$('input[name="PASS"]')) !== null, 'mail without login: the login form');
    await shot(b, 'login-before-mail');
    await signIn(b, '20001000000002', 'AS-SECRET');
    check((await text(b)).includes('The mail has been sent.'), 'mail after the login');
    await other.close();

    // A full record mailed.
    await go(a, context, '/form/full-mail?BASE=L-BIB&IDN=2');
    await a.fill('#head', 'One record');
    await a.fill('#address', 'reader@example.org');
    await submit(a, 'input[value="Send"]');
    check((await text(a)).includes('The mail has been sent.'), 'record mailed');

    // Feedback to the library.
    await go(a, context, '/form/feedback');
    await a.fill('#text', 'More maps, please.');
    await a.fill('#address', 'john.smith@example.org');
    await shot(a, 'feedback');
    await submit(a, '#send');
    check((await text(a)).includes('The mail has been sent.'), 'feedback sent');

    // The basket mailed, its order form sent.
    await go(a, context, '/basket-store?BASE=L-BIB&IDN=2');
    await go(a, context, '/form/basket-mail');
    await a.fill('#head', 'My basket');
    await a.fill('#address', 'reader@example.org');
    await submit(a, '#send');
    check((await text(a)).includes('The mail has been sent.'), 'basket mailed');
    await go(a, context, '/form/basket-mail');
    await submit(a, '#order');
    check((await a.$('#printout')) !== null, 'order form with the printout');
    await a.fill('#order-name', 'Ann Reader');
    await a.fill('#order-note', 'first line\r\nsecond line');
    await a.fill('#address', 'ann@example.org');
    await shot(a, 'order-form');
    await submit(a, '#send');
    check((await text(a)).includes('The mail has been sent.'), 'order sent');
    await shot(a, 'order-sent');

    // Profiles: none for this patron.
    await go(a, context, '/bor-sdilist');
    check((await text(a)).includes('There is nothing to show.'), 'profiles: the empty list');
    check((await a.$('#next-page')) === null && (await a.$('.sdi-run')) === null, 'profiles: no buttons');
    await shot(a, 'profiles-empty');

    // Self-service: an item checked, its loan button.
    await go(a, context, '/self-service');
    await a.fill('#bar', '30001000000003');
    await submit(a, '#check');
    check((await a.$('#self-loan')) !== null, 'self-service: the loan button');
    await shot(a, 'self-service-item');
    // A patron with profiles: the list, a new one from the form, shown and changed.
    const weber = await browser.newContext();
    const w = await weber.newPage();
    record(w);
    await w.goto(base);
    await go(w, weber, '/bor-info');
    await signIn(w, '20001000000003', 'KW-SECRET');
    await go(w, weber, '/bor-sdilist');
    check((await w.locator('a.sdi-show').count()) === 2, 'profiles: the two of the demo');
    await submit(w, '#sdi-new');
    await w.fill('#sdi-name', 'Atlases');
    await w.fill('#sdi-search', 'WRD=atlas');
    await w.fill('#sdi-itype', 'W');
    await shot(w, 'profile-new');
    await submit(w, '#create');
    check((await text(w)).includes('The profile has been created.'), 'profile created');
    check((await w.locator('a.sdi-show').count()) === 3, 'profiles: three now');
    await shot(w, 'profiles');
    await submit(w, 'tr.entry:has-text("Atlases") a.sdi-show');
    check((await w.inputValue('#sdi-name')) === 'Atlases', 'profile shown');
    await w.fill('#sdi-name', 'Atlases and globes');
    await submit(w, '#change');
    check((await text(w)).includes('The profile has been changed.'), 'profile changed');
    check((await text(w)).includes('Atlases and globes'), 'profile: the new name');

    // The profile run at once (165: Server takes the SDI_RUN line), then deleted (177).
    await submit(w, 'tr.entry:has-text("Atlases and globes") a.sdi-run');
    check((await text(w)).includes('The profile is being run'), 'profile run (165)');
    await shot(w, 'profile-run');
    await submit(w, 'tr.entry:has-text("Atlases and globes") a.sdi-delete');
    check((await text(w)).includes('The profile has been deleted.'), 'profile deleted (177)');
    check((await w.locator('a.sdi-show').count()) === 2, 'profiles: the two of the demo again');
    await shot(w, 'profile-deleted');

    // Self-service: the item lent with its button, then returned.
    await go(w, weber, '/self-service');
    await w.fill('#bar', '30001000000003');
    await submit(w, '#check');
    await submit(w, '#self-loan');
    check((await text(w)).includes('The item has been lent to you.'), 'self-service: lent');
    await shot(w, 'self-service-lent');
    await go(w, weber, '/self-service');
    await w.fill('#bar', '30001000000003');
    await submit(w, '#check');
    await submit(w, '#self-return');
    check((await text(w)).includes('The item has been returned.'), 'self-service: returned');
    await weber.close();
  } catch (e) {
    check(false, e && e.stack ? e.stack : e);
  } finally {
    await browser.close();
  }
  process.exit(exitCode());
})();
