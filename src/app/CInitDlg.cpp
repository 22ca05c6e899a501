/*
 * Modal start-up dialog that keeps a job and builds a CInitDlgContainer root.
 */
#include "app/CInitDlg.h"

#include "app/CInitDlgContainer.h"

CInitDlg::CInitDlg(platform::Job* job) : CVirSkinMainDlg(false), m_job(job) {}

miniskin::CVContainer* CInitDlg::CreateRoot() { return new CInitDlgContainer(this); }
